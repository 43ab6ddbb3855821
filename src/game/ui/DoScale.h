#pragma once

#include "game/ui/GameTweenBase.h"

/// Scales its element's local scale to `endValue`, whatever the space. Its start state is the local scale
/// `startValue`.
/// Makes no tween on an object without a RectTransform.
class DoScale : public GameTweenBase {
    ENGINE_COMPONENT(DoScale)

public:
    DoScale() = default;
    DoScale(const DoScale&) = default;

protected:
    void InitTweener() override;
};
