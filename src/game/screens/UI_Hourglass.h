#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>

namespace engine {
class FieldVisitor;
class Image;
} // namespace engine

/// The hourglass beside the endless count-down: two sand images filled vertically inside a glass
/// that turns over each time the upper sand has run out. The play screen above it drives it
/// through its showHourglass callback (showMe); while shown the sand runs and the glass turns.
class UI_Hourglass : public engine::Component {
    ENGINE_COMPONENT(UI_Hourglass)

public:
    /// Degrees per frame-second factor of the turn, and the angle at which it snaps home.
    static constexpr float kTurnRate = 5;
    static constexpr float kTurnSnap = 1;

    UI_Hourglass() = default;
    /// A copy takes the authored references only.
    UI_Hourglass(const UI_Hourglass& other) : engine::Component(other), top(other.top), down(other.down) {}

    engine::Ref<engine::Image> top;  ///< the upper sand
    engine::Ref<engine::Image> down; ///< the lower sand
    bool isShow = false;             ///< the sand is running
    bool isRotate = false;           ///< the glass is turning
    std::int32_t count = 1;          ///< turns so far plus one
    engine::Quat targetAngels;       ///< the rotation the glass turns to
    std::int32_t topTarget = 0;      ///< the fill the upper sand moves to (0 or 1)
    std::int32_t downTarget = 1;     ///< the fill the lower sand moves to (0 or 1)

    /// Runs the sand (isShow) or puts the glass upright with the sand below; red when isEnd,
    /// else green.
    void showMe(bool isShow, bool isEnd);

    /// Lists top and down.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Resets the state and hands showMe to the play screen above.
    void Start() override;
    void Update() override;

private:
    void SetOrigins(bool topFromTop);
};
