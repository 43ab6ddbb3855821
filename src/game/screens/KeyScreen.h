#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>

class EventMessageArgs;

namespace engine {
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

/// The base of the selection screens that start keyed runs (levels and races): the keys as
/// "{owned}/{MaxKey}", the count-down to the next free key while keys are missing, the key
/// advertisement group and its button. The screen grants the keys earned while away when it is
/// created (GameMain::GetKey), and refreshes on "KEYADSOVER" through Init.
class KeyScreen : public OrvelBasic::UI::UIMain {
public:
    engine::Ref<engine::Text> Key;        ///< "{owned}/{MaxKey}"
    engine::Ref<engine::GameObject> Add;  ///< key advertisement button and count-down
    engine::Ref<engine::Text> AddKeyTime; ///< "mm:ss" to the next key, or "00:00"
    std::int32_t second = 0;              ///< whole seconds until the next key

    /// "{0}:{1}" of `seconds` as two-digit minutes and seconds.
    static std::string CountText(std::int32_t seconds);

    /// "KEYADSOVER": refreshes the key label and the count-down.
    void Init(EventMessageArgs* a);
    /// Shows the key advertisement group below Max_ADSKey keys and starts the count-down while
    /// keys are missing.
    void LoadKey();
    /// One key more, saved with its moment; the count-down restarts while keys are missing.
    void AddAKey();

    /// True while the key count-down runs.
    bool CountingDown() const { return m_counting; }

protected:
    KeyScreen() = default;
    /// Copies the authored fields.
    KeyScreen(const KeyScreen& other);

    /// Routes the buttons, then grants the keys earned while away (GameMain::GetKey).
    void Awake() override;
    /// Key, Add, AddKeyTime: a screen's VisitFields calls it with its own fields.
    void VisitKeyFields(engine::FieldVisitor& visitor);
    /// The key label shows the saved keys.
    void ShowKey();
    /// "btn_AddKey": the key advertisement prompt without its tip line; analytics "power".
    void OpenKeyPrompt();
    /// Opens the screen "UI/UI_<name>" (logged when there is no screen manager).
    void OpenScreen(std::string_view name);

private:
    engine::Routine CoundDown();
    void StartCountDown();
    void ShowTime();

    engine::RoutineHandle m_countDown;
    bool m_counting = false;
};
