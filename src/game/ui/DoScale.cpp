/*
 * Makes the local-scale tween that GameTweenBase then configures; with itsLocation off, onStart
 * puts the scale back to startValue.
 */
#include "game/ui/DoScale.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

void DoScale::InitTweener() {
    auto* rect = GetComponent<engine::RectTransform>();
    if (!rect) {
        return;
    }
    if (!itsLocation) {
        SetStartState([this] { transform().SetLocalScale(startValue); });
    }
    anim = engine::tween::Scale(*rect, endValue, time);
}
