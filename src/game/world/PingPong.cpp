/*
 * Moves a UI element to and fro by folding game time into a triangle wave and adding it to the x
 * read in Start.
 */
#include "game/world/PingPong.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

// With length 1, 0.25 stays 0.25, 1.25 turns back to 0.75, and -0.25 becomes 1.75 and then 0.25.
float PingPong::Fold(float t, float length) {
    if (length <= 0) {
        return 0;
    }
    const float period = 2 * length;
    float m = std::fmod(t, period);
    if (m < 0) {
        m += period;
    }
    return m <= length ? m : period - m;
}

void PingPong::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "PingPoing_Image", PingPoing_Image);
    engine::Field(v, "ChangeX", ChangeX);
}

void PingPong::Start() {
    if (PingPoing_Image) {
        x = PingPoing_Image->LocalPosition().x;
    }
}

void PingPong::Update() {
    if (!PingPoing_Image) {
        return;
    }
    const float p = Fold(engine::Time::GameTime(), 1);
    PingPoing_Image->SetLocalPosition({x + p * ChangeX, kHeight, 0});
}
