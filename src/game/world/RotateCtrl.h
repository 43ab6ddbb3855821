#pragma once

#include "engine/core/Component.h"

namespace engine {
class FieldVisitor;
}

/// Decoration: turns its object about the world up axis by `Speed` degrees every frame (so the
/// turn rate follows the frame rate).
class RotateCtrl : public engine::Component {
    ENGINE_COMPONENT(RotateCtrl)

public:
    float Speed = 0; ///< degrees per frame

    /// Lists Speed.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void Update() override;
};
