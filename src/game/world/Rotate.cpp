/*
 * Accumulates its own angle and writes it back each frame, overriding rotation set elsewhere.
 */
#include "game/world/Rotate.h"

#include "engine/core/Clock.h"
#include "engine/core/Transform.h"

void Rotate::Start() {
    angle = transform().EulerAngles();
}

void Rotate::Update() {
    angle.y += engine::Time::DeltaTime() * kDegreesPerSecond;
    transform().SetEulerAngles(angle);
}
