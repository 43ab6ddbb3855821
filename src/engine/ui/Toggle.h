#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class FieldVisitor;
class Graphic;
class ToggleGroup;

/// An on/off control: a click flips isOn (in a group without allowSwitchOff, an on toggle stays
/// on). `graphic` (the check mark) is shown while on and hidden while off (its tint's alpha,
/// faded with Fade). onValueChanged gets the new state on every change.
class Toggle : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Toggle)

public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    Toggle() = default;
    /// Copies the authored fields.
    Toggle(const Toggle& other);

    bool isOn() const { return m_isOn; }
    /// Sets the state; on a change invokes onValueChanged (and tells the group).
    void SetIsOn(bool on);
    /// Sets the state without invoking onValueChanged (the group still follows).
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return m_group.Get(); }
    void SetGroup(ToggleGroup* group);
    Graphic* graphic() const;
    void SetGraphic(Graphic* graphic);
    ToggleTransition toggleTransition() const { return m_toggleTransition; }
    void SetToggleTransition(ToggleTransition t) { m_toggleTransition = t; }

    UIEvent<bool> onValueChanged;

    void OnPointerClick(PointerEventData& eventData) override;

    /// Selectable's fields, then isOn, toggleTransition, graphic, group.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void Set(bool on, bool notify);
    void ShowGraphic(bool instant);

    bool m_isOn = true;
    ToggleTransition m_toggleTransition = ToggleTransition::Fade;
    Ref<Graphic> m_graphic;
    Ref<ToggleGroup> m_group;
};

} // namespace engine
