#include "game/core/GameMain.h"

#include "server/protocol/Tumbrax.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(GameMainHelpers, ChangeTimeShowsMinutesSecondsAndHundredths) {
    struct Case {
        std::int64_t hundredths;
        std::string text;
    };
    const std::vector<Case> cases = {
        {12345, "02:03.45"}, {0, "00:00.00"},     {99, "00:00.99"},     {6000, "01:00.00"},
        {5999, "00:59.99"},  {60000, "10:00.00"}, {359999, "59:59.99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameMain::ChangeTime(c.hundredths), c.text) << c.hundredths;
    }
}

TEST(GameMainHelpers, JudgeSingleAddsALeadingZeroBelowTen) {
    EXPECT_EQ(GameMain::JudgeSingle(0), "00");
    EXPECT_EQ(GameMain::JudgeSingle(9), "09");
    EXPECT_EQ(GameMain::JudgeSingle(10), "10");
    EXPECT_EQ(GameMain::JudgeSingle(-3), "0-3");
}

TEST(GameMainHelpers, RangeIntRepeatsForTheSameSeedAndStaysInRange) {
    for (std::int32_t seed = 0; seed < 50; ++seed) {
        const std::int32_t a = GameMain::RangeInt(2, 8, seed);
        EXPECT_GE(a, 2);
        EXPECT_LT(a, 8);
        EXPECT_EQ(GameMain::RangeInt(2, 8, seed), a);
    }
}

TEST(GameMainHelpers, RecordConversionsTruncateTowardZero) {
    const std::vector<Tumbrax::AFrameDate> frames = {{123, -456, 3605}, {0, 0, -1}};
    const auto poses = GameMain::GetRecord(frames);
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_FLOAT_EQ(poses[0].x, 1.23f);
    EXPECT_FLOAT_EQ(poses[0].y, -4.56f);
    EXPECT_FLOAT_EQ(poses[0].z, 360.5f);
    EXPECT_FLOAT_EQ(poses[1].z, -0.1f);

    const auto back = GameMain::GetArray({{1.239f, -4.569f, 360.59f}, {-0.019f, 0.0f, -0.99f}});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (Tumbrax::AFrameDate{123, -456, 3605}));
    EXPECT_EQ(back[1], (Tumbrax::AFrameDate{-1, 0, -9}));
}

} // namespace
