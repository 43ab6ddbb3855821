/*
 * Turns normalised time into eased progress through one closed-form formula per curve. Evaluate
 * settles both ends of the range first, so the formulas run only with t strictly between 0 and 1.
 * The power curves share one helper and the bounce curves another, which are mirrored or rescaled
 * to give their variants. Nothing is stored between calls.
 */
#include "engine/tween/Ease.h"

#include "engine/core/Math.h"

#include <cmath>

namespace engine::tween {

namespace {

// With this factor InBack dips to about -0.1, near t = 0.42, before it rises.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
// Multiplied by 10t, this makes one full swing per 0.3 of t; kElasticInOut with 20t makes one per
// 0.225.
constexpr float kElastic = 2.0f * kPi / 3.0f;
constexpr float kElasticInOut = 2.0f * kPi / 4.5f;

// Four parabolas of equal steepness that meet at height 1. For t = 0.5 the second applies: t
// shifts to about -0.045, giving 0.0156 + 0.75 = 0.7656.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Plain multiplication, so a negative base works; n of 0 or less gives 1.
float Pow(float v, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) {
        r *= v;
    }
    return r;
}

/// The power eases: In = t^n, Out mirrors it, InOut joins both halves.
float PowerEase(int n, int kind, float t) {
    switch (kind) {
    case 0:
        return Pow(t, n);
    case 1:
        return 1.0f - Pow(1.0f - t, n);
    default:
        // Both halves reach 0.5 in the middle. With n = 3, t = 0.25 gives 4 * 0.0156 = 0.0625 and
        // t = 0.75 gives 1 - 0.125 * 0.5 = 0.9375.
        return t < 0.5f ? Pow(2.0f, n - 1) * Pow(t, n) : 1.0f - Pow(-2.0f * t + 2.0f, n) * 0.5f;
    }
}

} // namespace

float Evaluate(Ease ease, float t) {
    // The end points are exact for every ease, whatever rounding the formulas do.
    if (!(t > 0.0f)) {
        // The negated comparison also sends NaN here.
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
        return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad:
        return PowerEase(2, 0, t);
    case Ease::InOutQuad:
        return PowerEase(2, 2, t);
    case Ease::InCubic:
        return PowerEase(3, 0, t);
    case Ease::OutCubic:
        return PowerEase(3, 1, t);
    case Ease::InOutCubic:
        return PowerEase(3, 2, t);
    case Ease::InQuart:
        return PowerEase(4, 0, t);
    case Ease::OutQuart:
        return PowerEase(4, 1, t);
    case Ease::InOutQuart:
        return PowerEase(4, 2, t);
    case Ease::InQuint:
        return PowerEase(5, 0, t);
    case Ease::OutQuint:
        return PowerEase(5, 1, t);
    case Ease::InOutQuint:
        return PowerEase(5, 2, t);
    case Ease::InExpo:
        // At t = 0 this would give 2^-10, about 0.001, so the early return supplies the exact 0.
        return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo:
        return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) * 0.5f
                        : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) * 0.5f;
    case Ease::InCirc:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                        : (std::sqrt(1.0f - Pow(-2.0f * t + 2.0f, 2)) + 1.0f) * 0.5f;
    case Ease::InElastic:
        // The 10.75 puts the sine at -1 when t = 1, so the curve arrives at 1.
        return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElastic);
    case Ease::OutElastic:
        return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * kElastic) + 1.0f;
    case Ease::InOutElastic:
        return t < 0.5f
                   ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut)) *
                         0.5f
                   : std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * kElasticInOut) *
                             0.5f +
                         1.0f;
    case Ease::InBack:
        return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        float u = t - 1.0f;
        return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack:
        return t < 0.5f ? (4.0f * t * t * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) * 0.5f
                        : (Pow(2.0f * t - 2.0f, 2) * ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) +
                           2.0f) *
                              0.5f;
    case Ease::InBounce:
        // OutBounce turned around in both time and value.
        return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f
                        : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
    // OutQuad is spelled out here rather than read from kDefaultEase, so a new default must change
    // both places.
    case Ease::Unset:
    case Ease::OutQuad:
    default:
        return PowerEase(2, 1, t);
    }
}

} // namespace engine::tween
