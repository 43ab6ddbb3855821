#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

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
/// buttons (the list ScrollDa on `Scroll`), the keys as "{owned}/{MaxKey}" with the count-down to
/// the next free key and the key advertisement button, the chapter star pop-up button and the
/// way back to the hall. A level start ("GAMESTAR") hands over to the level play screen.
class UI_Level : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Level)

public:
    UI_Level() = default;
    /// Copies the authored fields.
    UI_Level(const UI_Level& other);

    engine::Ref<OpenUIAniCtrl> Bg;              ///< opening and closing animation
    engine::Ref<engine::GameObject> Scroll;     ///< the chapter list, shown once Bg has opened
    engine::Ref<engine::GameObject> Teach;      ///< hint shown right after the first chapter
    engine::Ref<engine::Text> Key;              ///< "{owned}/{MaxKey}"
    engine::Ref<engine::GameObject> Add;        ///< key advertisement button and count-down
    engine::Ref<engine::Text> AddKeyTime;       ///< "mm:ss" to the next key, or "00:00"
    std::int32_t second = 0;                    ///< whole seconds until the next key
    engine::Ref<engine::RectTransform> StartGo; ///< shown when a level starts
    engine::Ref<engine::GameObject> TiLIPSDA;   ///< shown when a level starts
    engine::Ref<UIBurst> TiLiPS;                ///< played when a level starts
    engine::Ref<engine::InputField> Unit;       ///< authoring: chapter number from 1
    engine::Ref<engine::InputField> Level;      ///< authoring: level number from 1

    /// "{0}:{1}" of `seconds` as two-digit minutes and seconds.
    static std::string CountText(std::int32_t seconds);

    /// "KEYADSOVER": refreshes the key label and the count-down.
    void Init(EventMessageArgs* a);
    /// Shows the key advertisement group and starts the count-down while keys are missing.
    void LoadKey();
    /// One key more, saved with its moment; the count-down restarts while keys are missing.
    void AddAKey();
    /// "GAMESTAR": the start effects, the music stops, the level play screen opens, this closes.
    void GameStart(EventMessageArgs* a);
    /// Authoring: stores the car's recorded run as the teaching video of the chosen level.
    void CreateTeachVideo();
    /// Authoring: loads the chosen level's teaching video and plays it in the viewer.
    void GetRecord();

    /// True while the key count-down runs.
    bool CountingDown() const { return m_counting; }

    /// Bg, Scroll, Teach, Key, Add, AddKeyTime, StartGo, TiLIPSDA, TiLiPS, Unit, Level.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Routes the buttons, then grants the keys earned while away (GameMain::GetKey).
    void Awake() override;
    /// Listens to "GAMESTAR" and "KEYADSOVER", shows the keys and opens the panel.
    void Start() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    engine::Routine CoundDown();
    void StartCountDown();
    void ShowKey();
    void ShowTime();
    void Unlisten();
    /// The authoring fields as (chapter, level) from 0; false (logged) when they are no numbers.
    bool AuthoringLevel(std::int32_t& units, std::int32_t& level) const;

    engine::RoutineHandle m_countDown;
    bool m_counting = false;
    bool m_listening = false;
};
