/*
 * Slides a knob towards the end that the toggle's state selects, reading that state every frame
 * instead of listening for changes. Start places it with a blend of 1, a jump; Update passes a
 * blend sized by the frame.
 */
#include "game/screens/HallSwitch.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>

void HallSwitch::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Knob", Knob);
    engine::Field(visitor, "OffX", OffX);
    engine::Field(visitor, "OnX", OnX);
    engine::Field(visitor, "Speed", Speed);
}

void HallSwitch::Awake() {
    m_toggle = gameObject().GetComponent<engine::Toggle>();
}

void HallSwitch::Start() {
    Place(1);
}

// At speed 18 a frame of 1/60 s covers 0.3 of the remaining gap. The clamp keeps a long frame from
// overshooting.
void HallSwitch::Update() {
    // Real time: the switch also moves over a paused game.
    Place(std::clamp(Speed * engine::Time::UnscaledDeltaTime(), 0.0f, 1.0f));
}

void HallSwitch::Place(float blend) {
    engine::RectTransform* knob = Knob.Get();
    if (!knob || !m_toggle) {
        return;
    }
    const float to = m_toggle->isOn() ? OnX : OffX;
    engine::Vec2 at = knob->AnchoredPosition();
    // Blending only nears the end, so the last half unit is snapped.
    if (std::fabs(at.x - to) < 0.5f) {
        if (at.x != to) {
            knob->SetAnchoredPosition({to, at.y});
        }
        return;
    }
    knob->SetAnchoredPosition({at.x + (to - at.x) * blend, at.y});
}
