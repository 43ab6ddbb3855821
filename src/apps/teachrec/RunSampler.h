#pragma once

#include "engine/core/Component.h"

#include <cstdint>

/// Samples the pose of its car into PlayerCtrl::Run().CarRecord the way the car samples a racing run:
/// (x, y, rotation about z in degrees) in its first physics step and every 10th after it. Add it
/// to the car after PlayerCtrl, so each sample sees the step's control as the car's own does.
/// For runs the car does not record itself (levels). Main thread only.
class RunSampler : public engine::Component {
    ENGINE_COMPONENT(RunSampler)

public:
    std::int32_t fram = 0; ///< physics steps since the car started

protected:
    void FixedUpdate() override;
};
