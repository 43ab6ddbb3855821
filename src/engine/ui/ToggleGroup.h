#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <vector>

namespace engine {

class FieldVisitor;
class Toggle;

/// Makes its toggles exclusive: turning one on turns the others off. With allowSwitchOff a click
/// may also turn the on toggle off, leaving none on.
class ToggleGroup : public Component {
    ENGINE_COMPONENT(ToggleGroup)

public:
    ToggleGroup() = default;
    /// Copies allowSwitchOff (toggles register themselves).
    ToggleGroup(const ToggleGroup& other);

    bool allowSwitchOff() const { return m_allowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { m_allowSwitchOff = allow; }

    /// The toggles of the group that are on and active.
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const;
    /// Turns every toggle off (notifying them), even without allowSwitchOff.
    void SetAllTogglesOff(bool sendCallback = true);

    /// For Toggle: membership and the change that others must follow.
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);

    /// allowSwitchOff.
    void VisitFields(FieldVisitor& visitor) override;

private:
    bool m_allowSwitchOff = false;
    std::vector<Ref<Toggle>> m_toggles;
};

} // namespace engine
