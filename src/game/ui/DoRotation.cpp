/*
 * Makes the rotation tween that GameTweenBase then configures, and registers a start state when
 * itsLocation is off.
 */
#include "game/ui/DoRotation.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

void DoRotation::InitTweener() {
    auto* rect = GetComponent<engine::RectTransform>();
    if (!rect) {
        return;
    }
    if (!itsLocation) {
        // The listener outlives this call and runs again on later starts, so it looks the node up
        // anew instead of keeping `rect`.
        SetStartState([this] {
            if (auto* r = GetComponent<engine::RectTransform>()) {
                r->SetEulerAngles(startValue);
            }
        });
    }
    switch (space) {
    case Space::World:
        anim = engine::tween::Rotate(*rect, endValue, time);
        break;
    case Space::Local:
        anim = engine::tween::RotateBy(*rect, endValue, time);
        break;
    default:
        break;
    }
}
