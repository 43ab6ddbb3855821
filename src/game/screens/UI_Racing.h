#pragma once

#include "game/screens/KeyScreen.h"

#include "engine/core/Object.h"

class EventMessageArgs;
class OpenUIAniCtrl;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

/// The racing selection "UI/UI_Racing": the race chapters as horizontally scrolling pages of race
/// buttons (the list ScrollDaRacing on `Scroll`), the keys with their count-down and advertisement
/// button (KeyScreen) and the way back to the hall. A race start ("GAMESTAR") hands over to the
/// racing play screen.
class UI_Racing : public KeyScreen {
    ENGINE_COMPONENT(UI_Racing)

public:
    UI_Racing() = default;
    /// Copies the authored fields.
    UI_Racing(const UI_Racing& other);

    engine::Ref<OpenUIAniCtrl> Bg;          ///< opening and closing animation
    engine::Ref<engine::GameObject> Scroll; ///< the chapter list, shown once Bg has opened
    engine::Ref<engine::Text> Units;        ///< unused label of the layout

    /// "GAMESTAR": the music stops, the racing play screen opens, this closes.
    void GameStart(EventMessageArgs* a);
    /// Closes the selection once Bg has slid out (the first call only).
    void CloseAnimated();

    /// Bg, Scroll, Units and the key fields.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Listens to "KEYADSOVER" and "GAMESTAR", shows the keys and opens the panel.
    void Start() override;
    void OnDestroy() override;
    /// "btn_Return" to the hall, "btn_AddKey" to the key prompt; other names are ignored.
    void OnButtonClick(engine::Button& btn) override;

private:
    void Unlisten();

    bool m_listening = false;
};
