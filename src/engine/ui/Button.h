#pragma once

#include "engine/tween/EventList.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace engine {

class FieldVisitor;

/// A control that invokes onClick when clicked (down and up on it, without a drag) while active
/// and interactable. Buttons are told apart by their object's name.
class Button : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(Button)

public:
    Button() = default;
    Button(const Button& other) = default;

    /// Listeners run on every accepted click, in the order added.
    EventList onClick;

    /// Clicks the button as a pointer would: invokes onClick when active and interactable.
    /// Returns whether it did.
    bool Press();

    void OnPointerClick(PointerEventData& eventData) override;

    /// Selectable's fields (the click listeners are added in code).
    void VisitFields(FieldVisitor& visitor) override;
};

} // namespace engine
