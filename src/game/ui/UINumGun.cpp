#include "game/ui/UINumGun.h"

#include "game/ui/UINumBase.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"

namespace OrvelBasic::UI {

UINumGun::UINumGun(const UINumGun& other)
    : Component(other), num(other.num), time(other.time), startValue(other.startValue),
      endValue(other.endValue) {}

void UINumGun::SetData(std::int32_t start, std::int32_t end, float rollTime) {
    startValue = start;
    endValue = end;
    if (rollTime != -1) {
        time = rollTime;
    }
    if (num) {
        num->SetValue(start);
    }
}

void UINumGun::GunDong() {
    open = true;
    endTime = engine::Time::GameTime() + time;
}

void UINumGun::Update() {
    if (!open) {
        return;
    }
    // A roll of no length is over at once (and must not divide by zero).
    float t = time > 0 ? 1.0f - (endTime - engine::Time::GameTime()) / time : 1.0f;
    if (t >= 1.0f) {
        open = false;
        t = 1.0f;
    }
    if (num) {
        // In double: a float cannot hold every 32-bit value on the way.
        double k = t < 0 ? 0.0 : static_cast<double>(t);
        double v = startValue + (static_cast<double>(endValue) - startValue) * k;
        num->SetValue(static_cast<std::int32_t>(v));
    }
}

void UINumGun::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "num", num);
    Field(v, "time", time);
    Field(v, "startValue", startValue);
    Field(v, "endValue", endValue);
}

} // namespace OrvelBasic::UI
