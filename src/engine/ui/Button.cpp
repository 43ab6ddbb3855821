/*
 * Routes pointer clicks and direct calls through Press, which runs the onClick listeners only
 * while the button is interactable.
 */
#include "engine/ui/Button.h"

namespace engine {

bool Button::Press() {
    if (!IsInteractable()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    Press();
}

void Button::VisitFields(FieldVisitor& visitor) {
    Selectable::VisitFields(visitor);
    onClick.VisitFields(visitor);
}

} // namespace engine
