/*
 * Keeps an on/off state, fades a graphic to match it and coordinates it with an optional
 * ToggleGroup. Clicks and SetIsOn both end in Set, which may refuse the change, and otherwise
 * stores it, tells the group, updates the graphic and last invokes the listeners. Group
 * registration follows the enabled state: OnEnable registers, OnDisable unregisters, and SetGroup
 * does either only while the toggle is active.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

Toggle::Toggle(const Toggle& other)
    : Selectable(other), m_isOn(other.m_isOn), m_toggleTransition(other.m_toggleTransition),
      m_graphic(other.m_graphic), m_group(other.m_group) {}

Graphic* Toggle::graphic() const {
    return m_graphic.Get();
}

void Toggle::SetGraphic(Graphic* graphic) {
    m_graphic = graphic;
    ShowGraphic(true);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_group.Get(); old && isActiveAndEnabled()) {
        old->UnregisterToggle(*this);
    }
    m_group = group;
    if (group && isActiveAndEnabled()) {
        group->RegisterToggle(*this);
        if (m_isOn) {
            group->NotifyToggleOn(*this);
        }
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (on == m_isOn) {
        return;
    }
    ToggleGroup* group = m_group.Get();
    // In a group without switch-off the toggle that is on stays on (unless the group clears all).
    if (!on && group && !group->allowSwitchOff() && isActiveAndEnabled()) {
        // Refuses silently, with no event, when this is the one toggle still on.
        auto onToggles = group->ActiveToggles();
        if (onToggles.size() == 1 && onToggles.front() == this) {
            return;
        }
    }
    // Stored before the group and listeners are called, so they read the new state, and a nested
    // Set with the same value returns at once.
    m_isOn = on;
    if (on && group && isActiveAndEnabled()) {
        group->NotifyToggleOn(*this, notify);
    }
    ShowGraphic(m_toggleTransition == ToggleTransition::None);
    if (notify) {
        onValueChanged.Invoke(m_isOn);
    }
}

void Toggle::ShowGraphic(bool instant) {
    if (Graphic* g = graphic()) {
        float duration = instant || m_toggleTransition == ToggleTransition::None ? 0.0f : 0.1f;
        g->CrossFadeAlpha(m_isOn ? 1.0f : 0.0f, duration, true);
    }
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    if (!IsInteractable()) {
        return;
    }
    SetIsOn(!m_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* group = m_group.Get()) {
        group->RegisterToggle(*this);
        if (m_isOn) {
            // Enabling does not change the state, so the group is told without notification.
            group->NotifyToggleOn(*this, false);
        }
    }
    ShowGraphic(true);
}

void Toggle::OnDisable() {
    if (ToggleGroup* group = m_group.Get()) {
        group->UnregisterToggle(*this);
    }
    Selectable::OnDisable();
}

void Toggle::Start() {
    ShowGraphic(true);
}

// Fields are visited directly, bypassing Set: no listener runs and the group is not told here.
void Toggle::VisitFields(FieldVisitor& visitor) {
    Selectable::VisitFields(visitor);
    Field(visitor, "isOn", m_isOn);
    Field(visitor, "toggleTransition", m_toggleTransition);
    Field(visitor, "graphic", m_graphic);
    Field(visitor, "group", m_group);
}

} // namespace engine
