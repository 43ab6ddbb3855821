#pragma once

#include "game/ui/GameTweenBase.h"

/// Moves its element to `endValue`: the world position (space World) or the local position (any other space).
/// Its start state is the anchored 3-D position `startValue`.
/// Makes no tween on an object without a RectTransform.
class DoMove : public GameTweenBase {
    ENGINE_COMPONENT(DoMove)

public:
    DoMove() = default;
    DoMove(const DoMove&) = default;

protected:
    void InitTweener() override;
};
