/*
 * Checks the engine's small value helpers against known results: random numbers, dates and time
 * spans, text formatting and animation curves. The random generator keeps its state behind static
 * calls, so each random test seeds it first. The other tests mostly run tables of inputs and
 * expected outputs, including malformed input and values at the edges.
 */
#include "engine/core/AnimationCurve.h"
#include "engine/core/DateTime.h"
#include "engine/core/Random.h"
#include "engine/core/StringFormat.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Random, SameSeedSameSequenceOnEveryMachine) {
    engine::Random::InitState(42);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 4; ++i) {
        first.push_back(engine::Random::NextUInt());
    }
    // Golden values (xorshift128 computed independently): runs and replays depend on the sequence.
    EXPECT_EQ(first, (std::vector<std::uint32_t>{4076870683u, 2922739962u, 1700172395u, 2620808347u}));
    engine::Random::InitState(42);
    EXPECT_EQ(engine::Random::NextUInt(), first[0]);
}

TEST(Random, RangesStayInBounds) {
    engine::Random::InitState(7);
    std::set<int> seen;
    // The integer range leaves out its upper bound, the float range may return it. With 2000
    // draws, the size check below also shows that each of 0 to 4 turns up.
    for (int i = 0; i < 2000; ++i) {
        int v = engine::Random::Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
        float f = engine::Random::Range(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
        float u = engine::Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(engine::Random::Range(3, 3), 3);
    // With reversed bounds the first is still the included one: results are 2 to 5, never 1.
    int reversed = engine::Random::Range(5, 1);
    EXPECT_GT(reversed, 1);
    EXPECT_LE(reversed, 5);
    // The width of this range, 2^32 - 1, does not fit in an int, so a plain signed subtraction
    // would overflow.
    int wide = engine::Random::Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

// A tick is 100 ns, counted from the start of year 1. 1970 is 719162 days later; times 86400 s and
// 10,000,000 ticks this gives 621355968000000000.
TEST(DateTime, TicksOfKnownMoments) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::int64_t ticks;
    } cases[] = {
        {1, 1, 1, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 621355968000000000},
        {2000, 1, 1, 0, 0, 0, 630822816000000000},
        {2024, 2, 29, 12, 30, 15, 638448066150000000},
    };
    for (const Case& c : cases) {
        auto dt = engine::DateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(dt);
        EXPECT_EQ(dt->ticks, c.ticks);
        EXPECT_EQ(dt->Year(), c.y);
        EXPECT_EQ(dt->Month(), c.mo);
        EXPECT_EQ(dt->Day(), c.d);
        EXPECT_EQ(dt->Hour(), c.h);
        EXPECT_EQ(dt->Minute(), c.mi);
        EXPECT_EQ(dt->Second(), c.s);
    }
    // 2023 is not a leap year, so there is no such day and no value comes back.
    EXPECT_FALSE(engine::DateTime::FromParts(2023, 2, 29));
    EXPECT_EQ(engine::DateTime::FromParts(2026, 12, 22)->DayOfWeek(), 2); // a Tuesday
}

TEST(DateTime, TextRoundTripAndBadText) {
    auto now = engine::DateTime::Now();
    EXPECT_GT(now.Year(), 2020);
    EXPECT_EQ(engine::ParseTicks(engine::TicksToText(now.ticks)), now.ticks);
    EXPECT_EQ(engine::ParseTicks("-36000000000"), -36000000000);
    // Parsing takes the whole text or nothing: empty text, a trailing letter, a leading space, a
    // fraction and a number beyond 64 bits all fail.
    for (const char* bad : {"", "12a", " 12", "1.5", "99999999999999999999999"}) {
        EXPECT_FALSE(engine::ParseTicks(bad)) << bad;
    }
    // 3725.5 s is 3600 + 120 + 5.5, so the parts are 1, 2 and 5; the half second shows only in the
    // total.
    auto span = engine::TimeSpan::FromSeconds(3725.5);
    EXPECT_EQ(span.Hours(), 1);
    EXPECT_EQ(span.Minutes(), 2);
    EXPECT_EQ(span.Seconds(), 5);
    EXPECT_DOUBLE_EQ(span.TotalSeconds(), 3725.5);
}

TEST(Format, NumberedHolesAndSpecs) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {engine::Format("{0}_{1}", 0, 3), "0_3"},
        {engine::Format("[{0}]{1}", "sys", "boom"), "[sys]boom"},
        {engine::Format("{1}{0}{1}", "a", "b"), "bab"},
        {engine::Format("{0:D2}:{1:00}", 5, 7), "05:07"},
        {engine::Format("{0:F1}|{0:0.00}", 2.345), "2.3|2.35"},
        {engine::Format("{0}", 1.5f), "1.5"},
        {engine::Format("{0} {1}", true, -3), "True -3"},
        {engine::Format("{{0}} {0}", 1), "{0} 1"},
        {engine::Format("{0} {2}", 1), "1 {2}"},
        {engine::Format("{0", 1), "{0"},
        {engine::Format("{0} no suppot!", "Gold"), "Gold no suppot!"},
    };
    // Doubled braces give a literal brace. A hole without an argument, such as {2} with one
    // argument, or without its closing brace stays in the output as written.
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

} // namespace

namespace {

TEST(AnimationCurve, HermiteSegmentsAndHeldEnds) {
    auto line = engine::AnimationCurve::Linear(0, 0, 2, 4);
    auto ease = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    // Each row refers to a curve instead of holding one, so line and ease must outlive the table.
    struct Case {
        const engine::AnimationCurve& curve;
        float t, want;
    } cases[] = {
        {line, -1, 0}, {line, 0, 0},       {line, 0.5f, 1},         {line, 1, 2}, {line, 2, 4},
        {line, 3, 4},  {ease, 0.5f, 0.5f}, {ease, 0.25f, 0.15625f}, {ease, 1, 1},
    };
    // Times outside the keys hold the end values: 0 at -1 and 4 at 3 for the line. The ease has
    // flat ends and follows 3t^2 - 2t^3, which at 0.25 is 0.1875 - 0.03125 = 0.15625.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.t), c.want, 1e-5f) << c.t;
    }
    engine::AnimationCurve steps;
    steps.AddKey({1, 10, 0, 0});
    steps.AddKey({0, 5, 0, 0});
    // The key at time 0 was added second but comes first, because keys are kept in time order.
    EXPECT_EQ(steps.keys().front().time, 0);
    EXPECT_EQ(engine::AnimationCurve().Evaluate(3), 0);
}

} // namespace
