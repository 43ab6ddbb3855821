#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
} // namespace engine
class EventMessageArgs;

/// The tutorial overlay: one panel per tutorial step over a mask that blocks the play area. A
/// Teaching prop ("TEACHING") shows the next step and pauses the game (state Pause, time scale 0);
/// the panel's buttons close the step (Click) or go on to the next one (ClickNext); closing a step
/// resumes the game (state Play, time scale 1), and passing the last one calls Act. Main thread only.
class Teaching : public engine::Component {
    ENGINE_COMPONENT(Teaching)

public:
    Teaching() = default;
    /// A copy takes the authored fields only (panels, mask, IsLevel and the button bindings).
    Teaching(const Teaching& other);
    ~Teaching() override;

    std::vector<engine::Ref<engine::GameObject>> Teachs; ///< editor: the panel of each step
    engine::Ref<engine::GameObject> Mask;                ///< editor: blocks the play area
    bool IsLevel = false; ///< editor: the first step shown is that of the current level number
    /// Called when the last step is passed; the play screens set the time scale back to 1 in it.
    std::function<void()> Act;
    std::int32_t index = 0; ///< the current step

    /// editor: buttons that run Click, and buttons that run ClickNext (the panels' buttons).
    std::vector<engine::Ref<engine::Button>> ClickButtons;
    std::vector<engine::Ref<engine::Button>> ClickNextButtons;

    /// Shows the step `index` (the current level number when IsLevel) and the mask.
    void Init();
    /// "TEACHING": replaces the current step by the next over the mask and pauses the game; past
    /// the last step it calls Act instead. The argument is not read.
    void Next(EventMessageArgs* a);
    /// Hides the current step and the mask and resumes the game.
    void Click();
    /// Hides the current step and shows the next; past the last one hides the mask, calls Act and
    /// resumes the game.
    void ClickNext();

    /// The page of the current step while it is shown over the mask, else null.
    engine::GameObject* OpenPage() const;

    /// Lists Teachs, Mask, IsLevel, ClickButtons and ClickNextButtons.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Binds the buttons.
    void Awake() override;
    /// Registers Next, then Init.
    void Start() override;
    void OnDestroy() override;

private:
    engine::GameObject* Panel(std::int32_t i) const;
    void ShowPanel(std::int32_t i, bool show) const;
    void ShowMask(bool show) const;
    void CallAct() const;
    void Unregister();

    bool m_registered = false;
};
