/*
 * Applies Speed unscaled by frame time: 2 gives 120 degrees per second at 60 frames.
 */
#include "game/world/RotateCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

void RotateCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Speed", Speed);
}

void RotateCtrl::Update() {
    transform().Rotate({0, Speed, 0}, false);
}
