/*
 * Keeps a set of toggles exclusive by switching the others off when one reports itself on. Toggles
 * enter and leave through RegisterToggle and UnregisterToggle, and the list holds Ref handles that
 * can read as null, so readers test them first. Loops that switch toggles walk a copy, because a
 * state change can run listeners that alter the membership.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/core/Fields.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace engine {

ToggleGroup::ToggleGroup(const ToggleGroup& other)
    : Component(other), m_allowSwitchOff(other.m_allowSwitchOff) {}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    // Null handles are pruned here too, and a second registration of the same toggle leaves a
    // single entry.
    std::erase_if(m_toggles, [](const Ref<Toggle>& t) { return !t; });
    for (const auto& t : m_toggles) {
        if (t.Get() == &toggle) {
            return;
        }
    }
    m_toggles.emplace_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    std::erase_if(m_toggles, [&](const Ref<Toggle>& t) { return !t || t.Get() == &toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    // A copy: switching one off may run listeners that change the group.
    auto toggles = m_toggles;
    for (const auto& t : toggles) {
        Toggle* other = t.Get();
        if (!other || other == &toggle) {
            continue;
        }
        if (sendCallback) {
            other->SetIsOn(false);
        } else {
            other->SetIsOnWithoutNotify(false);
        }
    }
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : m_toggles) {
        // An on toggle that is inactive or disabled is left out, so AnyTogglesOn can be false
        // while isOn is true somewhere.
        if (Toggle* toggle = t.Get(); toggle && toggle->isOn() && toggle->isActiveAndEnabled()) {
            out.push_back(toggle);
        }
    }
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool saved = m_allowSwitchOff;
    // Raised for the length of the loop, since a group without it may hold its on toggle on.
    m_allowSwitchOff = true;
    auto toggles = m_toggles;
    for (const auto& t : toggles) {
        if (Toggle* toggle = t.Get()) {
            if (sendCallback) {
                toggle->SetIsOn(false);
            } else {
                toggle->SetIsOnWithoutNotify(false);
            }
        }
    }
    m_allowSwitchOff = saved;
}

void ToggleGroup::VisitFields(FieldVisitor& visitor) {
    Field(visitor, "allowSwitchOff", m_allowSwitchOff);
}

} // namespace engine
