#pragma once

#include "game/ui/GameTweenBase.h"

/// Turns its element: to the Euler angles `endValue` the shortest way (space World), or by `endValue` about
/// its own axes on top of its rotation (space Local); no tween for any other space. Its start state is the
/// world rotation `startValue` (Euler degrees).
/// Makes no tween on an object without a RectTransform.
class DoRotation : public GameTweenBase {
    ENGINE_COMPONENT(DoRotation)

public:
    DoRotation() = default;
    DoRotation(const DoRotation&) = default;

protected:
    void InitTweener() override;
};
