#pragma once

#include <cstdint>

namespace engine::tween {

/// Easing of a tween: how its progress in time maps to progress in value. The numbers are what
/// templates store; do not reorder.
enum class Ease : std::int32_t {
    Unset = 0, ///< the default easing (OutQuad)
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
};

/// What a new tween eases with, and what Ease::Unset stands for.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// How a tween with more than one loop repeats. The numbers are what templates store.
enum class LoopType : std::int32_t {
    Restart = 0,     ///< each loop starts again from the start value
    Yoyo = 1,        ///< every second loop runs backwards
    Incremental = 2, ///< each loop continues from where the last one ended
};

/// Eased progress at normalised time `t` (clamped to [0, 1]). Every ease gives exactly 0 at 0
/// and exactly 1 at 1; back and elastic eases leave [0, 1] in between. Values outside the enum
/// use the default ease.
float Evaluate(Ease ease, float t);

} // namespace engine::tween
