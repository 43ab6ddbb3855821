#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <type_traits>

namespace engine {
class Object;
class RectTransform;
class Transform;
} // namespace engine

namespace engine::tween {

// Tweens of transforms. Each reads its start value when it starts (after its delay), plays at
// once, eases with kDefaultEase and is bound to the transform it animates. It runs in the
// TweenManager of the transform's scene (or the current one); without a manager it is not made:
// the error is logged and an empty handle returned. Seconds of game time unless SetUnscaled.

/// Moves the world position to `end` (world units).
Tween Move(Transform& target, Vec3 end, float seconds);
/// Moves the local position to `end` (the parent's units).
Tween LocalMove(Transform& target, Vec3 end, float seconds);
/// Moves the anchored position of a UI node to `end` (canvas units).
Tween AnchorPos(RectTransform& target, Vec2 end, float seconds);
/// Moves the anchored x only.
Tween AnchorPosX(RectTransform& target, float endX, float seconds);
/// Moves the anchored y only.
Tween AnchorPosY(RectTransform& target, float endY, float seconds);
/// Turns the world rotation to the Euler angles `endDeg` (degrees) the shortest way: each angle
/// changes by at most 180°.
Tween Rotate(Transform& target, Vec3 endDeg, float seconds);
/// The same for the local rotation.
Tween LocalRotate(Transform& target, Vec3 endDeg, float seconds);
/// Turns by `byDeg` (Euler degrees) about the object's own axes, on top of its rotation at the
/// start; full turns and more are kept (720 turns twice).
Tween RotateBy(Transform& target, Vec3 byDeg, float seconds);
/// Scales the local scale to `end`.
Tween Scale(Transform& target, Vec3 end, float seconds);

/// Values a getter/setter tween can animate.
template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
    std::is_same_v<T, Color>;

namespace detail {
template <TweenValue T>
Tween AddValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float seconds);
}

/// Animates any value through a getter and a setter (a volume, a colour, a field), from the
/// getter's value at the start to `end`; the type follows `end` (write 0.0f, not 0). Bound to
/// nothing and run in the current scene's manager: bind it with SetTarget to the object whose
/// value it sets, so that it stops when that object is destroyed.
template <TweenValue T>
Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter,
         T end, float seconds) {
    return detail::AddValueTween<T>(std::move(getter), std::move(setter), end, seconds);
}

/// Kills every tween bound to `target` in its scene's manager; their number.
int Kill(const Object& target, bool complete = false);

} // namespace engine::tween
