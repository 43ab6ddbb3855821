/*
 * Builds the tween that moves this object's RectTransform to endValue, in world or local space.
 */
#include "game/ui/DoMove.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

void DoMove::InitTweener() {
    auto* rect = GetComponent<engine::RectTransform>();
    if (!rect) {
        return;
    }
    // With itsLocation set, no start state is registered and startValue goes unused here.
    if (!itsLocation) {
        SetStartState([this] {
            if (auto* r = GetComponent<engine::RectTransform>()) {
                r->SetAnchoredPosition3D(startValue);
            }
        });
    }
    anim = space == Space::World ? engine::tween::Move(*rect, endValue, time)
                                 : engine::tween::LocalMove(*rect, endValue, time);
}
