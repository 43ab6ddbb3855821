#pragma once

#include "game/screens/KeyScreen.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <string>

class EventMessageArgs;
class OpenUIAniCtrl;
class UIBurst;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class InputField;
class RectTransform;
class Text;
} // namespace engine

/// The level selection "UI/UI_Level": the level chapters as horizontally scrolling pages of level
/// buttons (the list ScrollDa on `Scroll`), the keys with their count-down and advertisement
/// button (KeyScreen), the chapter star pop-up button and the
/// way back to the hall. A level start ("GAMESTAR") hands over to the level play screen.
class UI_Level : public KeyScreen {
    ENGINE_COMPONENT(UI_Level)

public:
    UI_Level() = default;
    /// Copies the authored fields.
    UI_Level(const UI_Level& other);

    engine::Ref<OpenUIAniCtrl> Bg;              ///< opening and closing animation
    engine::Ref<engine::GameObject> Scroll;     ///< the chapter list, shown once Bg has opened
    engine::Ref<engine::GameObject> Teach;      ///< hint shown right after the first chapter
    engine::Ref<engine::RectTransform> StartGo; ///< shown when a level starts
    engine::Ref<engine::GameObject> TiLIPSDA;   ///< shown when a level starts
    engine::Ref<UIBurst> TiLiPS;                ///< played when a level starts
    engine::Ref<engine::InputField> Unit;       ///< authoring: chapter number from 1
    engine::Ref<engine::InputField> Level;      ///< authoring: level number from 1

    /// "GAMESTAR": the start effects, the music stops, the level play screen opens, this closes.
    void GameStart(EventMessageArgs* a);
    /// Authoring: stores the car's recorded run as the teaching video of the chosen level.
    void CreateTeachVideo();
    /// Authoring: loads the chosen level's teaching video and plays it in the viewer.
    void GetRecord();

    /// Bg, Scroll, Teach, Key, Add, AddKeyTime, StartGo, TiLIPSDA, TiLiPS, Unit, Level.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Listens to "GAMESTAR" and "KEYADSOVER", shows the keys and opens the panel.
    void Start() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    void Unlisten();
    /// The authoring fields as (chapter, level) from 0; false (logged) when they are no numbers.
    bool AuthoringLevel(std::int32_t& units, std::int32_t& level) const;

    bool m_listening = false;
};
