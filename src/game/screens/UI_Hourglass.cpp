/*
 * Animates a two-part hourglass by alternating two phases in Update: the fills of both images run
 * to their targets, then the whole object makes a half turn. The end of one phase starts the
 * other, and finishing a turn picks the fill targets, fill origins and angle for the next cycle.
 * Start sets up this state and hands the parent UI_Play a callback to showMe, which switches the
 * animation on or off.
 */
#include "game/screens/UI_Hourglass.h"

#include "game/screens/UI_Play.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};

float MoveTowards(float from, float to, float step) {
    // Returning the target itself prevents overshoot and lets Update compare fills with ==: from
    // 0.99 towards 1 with step 0.02 gives exactly 1, not 1.01.
    if (std::fabs(to - from) <= step) {
        return to;
    }
    return from + (to > from ? step : -step);
}

engine::Quat AboutScreenAxis(float degrees) {
    return engine::Quat::Euler(0, 0, degrees);
}

} // namespace

void UI_Hourglass::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "top", top);
    engine::Field(v, "down", down);
}

void UI_Hourglass::Start() {
    isShow = false;
    isRotate = false;
    count = 1;
    targetAngels = AboutScreenAxis(180);
    topTarget = 0;
    downTarget = 1;
    if (UI_Play* play = gameObject().GetComponentInParent<UI_Play>()) {
        const engine::Ref<UI_Hourglass> self(this);
        // The stored callback may be called at any later time, so it tests its reference before
        // use.
        play->showHourglass = [self](bool show, bool end) {
            if (self) {
                self->showMe(show, end);
            }
        };
    }
}

// The two images always get opposite origins, swapped after each half turn because they rotate
// with the glass.
void UI_Hourglass::SetOrigins(bool topFromTop) {
    const int fromTop = static_cast<int>(engine::Image::OriginVertical::Top);
    const int fromBottom = static_cast<int>(engine::Image::OriginVertical::Bottom);
    if (top) {
        top->SetFillOrigin(topFromTop ? fromTop : fromBottom);
    }
    if (down) {
        down->SetFillOrigin(topFromTop ? fromBottom : fromTop);
    }
}

void UI_Hourglass::showMe(bool show, bool isEnd) {
    isShow = show;
    // Hiding restores the upright pose with the top empty and the bottom full; the tint below is
    // applied either way.
    if (!show) {
        transform().SetLocalRotation(AboutScreenAxis(0));
        SetOrigins(true);
        if (top) {
            top->SetFillAmount(0);
        }
        if (down) {
            down->SetFillAmount(1);
        }
    }
    for (engine::Image* sand : {top.Get(), down.Get()}) {
        if (sand) {
            sand->SetColor(isEnd ? kRed : kGreen);
        }
    }
}

void UI_Hourglass::Update() {
    if (!isShow) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (isRotate) {
        engine::Transform& glass = transform();
        // Each frame covers a share of the remaining angle, capped at 1 for long frames, so the
        // turn slows near its end and needs the snap below.
        glass.SetLocalRotation(
            engine::Quat::Slerp(glass.LocalRotation(), targetAngels, std::min(dt * kTurnRate, 1.0f)));
        if (engine::Quat::Angle(glass.LocalRotation(), targetAngels) < kTurnSnap) {
            glass.SetLocalRotation(targetAngels);
            // With count 1 the glass has reached 180 degrees, so top now fills to 1 and the next
            // turn goes to 0; with count 2 it is upright again and top drains.
            if (count % 2 != 0) {
                topTarget = 1;
                downTarget = 0;
                SetOrigins(false);
                targetAngels = AboutScreenAxis(0);
            } else {
                topTarget = 0;
                downTarget = 1;
                SetOrigins(true);
                targetAngels = AboutScreenAxis(180);
            }
            isRotate = false;
            ++count;
        }
        // The fills stand still while the glass turns.
        return;
    }
    if (top) {
        top->SetFillAmount(MoveTowards(top->fillAmount(), static_cast<float>(topTarget), dt));
    }
    if (down) {
        down->SetFillAmount(MoveTowards(down->fillAmount(), static_cast<float>(downTarget), dt));
    }
    // Only top decides when to turn; without it, a turn starts on the next frame.
    if (!top || top->fillAmount() == static_cast<float>(topTarget)) {
        isRotate = true;
    }
}
