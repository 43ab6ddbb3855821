/*
 * Tests the easing curves through Evaluate, which maps an ease and a progress to an eased value.
 * Loops over the enum's integer range check what each ease shares, namely its ends and their
 * surroundings, while a table of single points pins down the shape of particular curves. The
 * remaining tests sample whole curves for overshoot and pass an unknown enum value.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::tween::Ease;
using engine::tween::Evaluate;

namespace {

// The loops step through the integers between these two, so an ease placed after InOutBounce is
// not covered until kLastEase is moved.
constexpr int kFirstEase = static_cast<int>(Ease::Unset);
constexpr int kLastEase = static_cast<int>(Ease::InOutBounce);

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (int i = kFirstEase; i <= kLastEase; ++i) {
        auto ease = static_cast<Ease>(i);
        // The ends are compared exactly, without a tolerance.
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << "ease " << i;
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << "ease " << i;
        // Outside [0, 1] the progress is clamped, so no ease runs past its ends in time.
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f) << "ease " << i;
        EXPECT_EQ(Evaluate(ease, 7.0f), 1.0f) << "ease " << i;
    }
}

TEST(EaseTest, ContinuousNearTheEnds) {
    // A formula that is exact only at the clamped end points would jump just inside them.
    for (int i = kFirstEase; i <= kLastEase; ++i) {
        auto ease = static_cast<Ease>(i);
        // The tolerance leaves room for steep curves: a circular ease-out has already risen to
        // about 0.0014 at a progress of one millionth.
        EXPECT_NEAR(Evaluate(ease, 1e-6f), 0.0f, 0.01f) << "ease " << i;
        EXPECT_NEAR(Evaluate(ease, 1.0f - 1e-6f), 1.0f, 0.01f) << "ease " << i;
    }
}

struct MidCase {
    Ease ease;
    float t;
    float expected;
};

class EaseMidValues : public ::testing::TestWithParam<MidCase> {};

TEST_P(EaseMidValues, MatchesTheCurve) {
    const MidCase& c = GetParam();
    // The tolerance suits the table, whose irrational values are rounded to five decimals.
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EaseMidValues,
    ::testing::Values(MidCase{Ease::Linear, 0.3f, 0.3f}, MidCase{Ease::InQuad, 0.5f, 0.25f},
                      MidCase{Ease::OutQuad, 0.5f, 0.75f},
                      MidCase{Ease::Unset, 0.5f, 0.75f}, // the default is OutQuad
                      MidCase{Ease::InOutQuad, 0.25f, 0.125f}, MidCase{Ease::InCubic, 0.5f, 0.125f},
                      MidCase{Ease::OutCubic, 0.5f, 0.875f}, MidCase{Ease::InOutCubic, 0.5f, 0.5f},
                      MidCase{Ease::InQuart, 0.5f, 0.0625f}, MidCase{Ease::InOutQuart, 0.75f, 0.96875f},
                      MidCase{Ease::OutQuint, 0.5f, 0.96875f}, MidCase{Ease::InSine, 0.5f, 0.29289f},
                      MidCase{Ease::OutSine, 0.5f, 0.70711f}, MidCase{Ease::InOutSine, 0.5f, 0.5f},
                      MidCase{Ease::InExpo, 0.5f, 0.03125f}, MidCase{Ease::OutExpo, 0.5f, 0.96875f},
                      MidCase{Ease::InOutExpo, 0.5f, 0.5f}, MidCase{Ease::InCirc, 0.5f, 0.13397f},
                      MidCase{Ease::OutCirc, 0.5f, 0.86603f}, MidCase{Ease::InBack, 0.5f, -0.08770f},
                      MidCase{Ease::OutBack, 0.5f, 1.08770f}, MidCase{Ease::OutBounce, 0.5f, 0.765625f},
                      MidCase{Ease::InBounce, 0.5f, 0.234375f}, MidCase{Ease::InOutBounce, 0.5f, 0.5f},
                      MidCase{Ease::OutElastic, 0.1f, 1.25f}, MidCase{Ease::InOutElastic, 0.5f, 0.5f}));

TEST(EaseTest, OvershootingEasesLeaveTheRangeOthersStayInIt) {
    // Samples 199 inner points, from 0.005 to 0.995. Starting from 0 and 1 means that a curve
    // staying inside yields exactly {0, 1}, and just an overshoot moves either bound.
    auto range = [](Ease e) {
        float lo = 0, hi = 1;
        for (int i = 1; i < 200; ++i) {
            float v = Evaluate(e, static_cast<float>(i) / 200.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return std::pair{lo, hi};
    };
    EXPECT_LT(range(Ease::InBack).first, -0.05f);
    EXPECT_GT(range(Ease::OutBack).second, 1.05f);
    EXPECT_GT(range(Ease::OutElastic).second, 1.2f);
    EXPECT_LT(range(Ease::InElastic).first, -0.2f);
    for (Ease e : {Ease::Linear, Ease::InOutQuad, Ease::OutBounce, Ease::InOutCirc, Ease::InOutExpo}) {
        auto [lo, hi] = range(e);
        EXPECT_GE(lo, 0.0f) << static_cast<int>(e);
        EXPECT_LE(hi, 1.0f) << static_cast<int>(e);
    }
}

TEST(EaseTest, UnknownValueUsesTheDefault) {
    // Compared with kDefaultEase rather than a fixed number, so the test still holds if the
    // default changes.
    EXPECT_EQ(Evaluate(static_cast<Ease>(99), 0.5f), Evaluate(engine::tween::kDefaultEase, 0.5f));
}

} // namespace
