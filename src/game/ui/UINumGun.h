#pragma once

#include "engine/core/Component.h"

#include <cstdint>

namespace engine {
class FieldVisitor;
}

namespace OrvelBasic::UI {

class UINumBase;

/// Rolls a digit number from one value to another over a span of game time.
class UINumGun : public engine::Component {
    ENGINE_COMPONENT(UINumGun)

public:
    UINumGun() = default;
    /// Copies the authored fields; a copy is not rolling.
    UINumGun(const UINumGun& other);

    UINumBase* num = nullptr;    ///< the number that shows the roll
    float time = 0;              ///< seconds of game time one roll takes
    std::int32_t startValue = 0; ///< value at the start of the roll
    std::int32_t endValue = 0;   ///< value at its end
    float endTime = 0;           ///< game time at which the roll ends
    bool open = false;           ///< rolling

    /// Sets the roll from `start` to `end` and shows `start` at once; `time` -1 keeps the roll's
    /// length, any other value (seconds) replaces it.
    void SetData(std::int32_t start, std::int32_t end, float time = -1);
    /// Starts rolling now.
    void GunDong();

    /// num, time, startValue, endValue.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Update() override;
};

} // namespace OrvelBasic::UI
