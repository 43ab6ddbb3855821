/*
 * Checks GameMain's static helpers, and then its keys, gift timer, interstitials and random car
 * choice. The helpers need no object and are tested with plain values. The rest runs on a fixture
 * that puts GameMain on an inactive object, wires its settings by hand, saves into memory and
 * reads the time from a field, so a test can let hours pass at once. The instance, the clock
 * source and the shared store are static, so the fixture has to reset them after each test.
 */
#include "game/core/GameMain.h"

#include "game/ads/ADCenter.h"
#include "game/base/CarSetting.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/data/SeveCtrl.h"
#include "protocol/Tumbrax.h"

#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(GameMainHelpers, ChangeTimeShowsMinutesSecondsAndHundredths) {
    struct Case {
        std::int64_t hundredths;
        std::string text;
    };
    // 12345 hundredths are 123.45 seconds, which is 2 minutes and 3.45 seconds. The limits lie on
    // both sides of a carry: 5999 is still 59.99 seconds, 6000 the first full minute.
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
    // A negative number is below ten too, so the zero goes in front of its sign.
    EXPECT_EQ(GameMain::JudgeSingle(-3), "0-3");
}

TEST(GameMainHelpers, RangeIntRepeatsForTheSameSeedAndStaysInRange) {
    for (std::int32_t seed = 0; seed < 50; ++seed) {
        // The lower bound can be drawn, the upper one cannot.
        const std::int32_t a = GameMain::RangeInt(2, 8, seed);
        EXPECT_GE(a, 2);
        EXPECT_LT(a, 8);
        EXPECT_EQ(GameMain::RangeInt(2, 8, seed), a);
    }
}

TEST(GameMainHelpers, RecordConversionsTruncateTowardZero) {
    // x and y are stored in hundredths and z in tenths, so 123 reads as 1.23 and 3605 as 360.5.
    const std::vector<Tumbrax::AFrameDate> frames = {{123, -456, 3605}, {0, 0, -1}};
    const auto poses = GameMain::GetRecord(frames);
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_FLOAT_EQ(poses[0].x, 1.23f);
    EXPECT_FLOAT_EQ(poses[0].y, -4.56f);
    EXPECT_FLOAT_EQ(poses[0].z, 360.5f);
    EXPECT_FLOAT_EQ(poses[1].z, -0.1f);

    // Rounding would give other numbers: 1.239 is 123.9 hundredths and becomes 123, and -0.99 is
    // -9.9 tenths and becomes -9, not -10.
    const auto back = GameMain::GetArray({{1.239f, -4.569f, 360.59f}, {-0.019f, 0.0f, -0.99f}});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (Tumbrax::AFrameDate{123, -456, 3605}));
    EXPECT_EQ(back[1], (Tumbrax::AFrameDate{-1, 0, -9}));
}

// A frame keeps 16 bits of a position in hundredths, so a run longer than 327.67 units wraps
// around: read back, it goes on along the track instead of jumping back (levels are longer).
TEST(GameMainHelpers, RecordsPastTheSixteenBitRangeReadBackAsOneRun) {
    // The step from 327.6 to 327.7 crosses the limit: 32760 still fits in 16 signed bits, while
    // 32770 is stored as -32766. Reading back has to add 65536 to continue at 327.7. The run
    // starts inside the range, because the stored bits alone can't tell how often a first sample
    // has wrapped.
    std::vector<engine::Vec3> run = {{320.5f, 5, 0}, {327.6f, -2, 90}, {327.7f, 3, 180}};
    for (float x = 346.7f; x < 1400.0f; x += 19.0f) { // about 20 units a sample, as a car drives
        run.push_back({x, 1.5f, 0});
    }
    // Crosses the same limits in the other direction and then the negative one at -327.68, so
    // unwrapping has to work both ways.
    for (float x = 1400.0f; x > -400.0f; x -= 19.0f) { // and back past the start
        run.push_back({x, 1.5f, 0});
    }
    const auto poses = GameMain::GetRecord(GameMain::GetArray(run));
    ASSERT_EQ(poses.size(), run.size());
    for (std::size_t i = 0; i < poses.size(); ++i) {
        // Truncation to hundredths loses up to 0.01, and the rest of the tolerance is for float
        // rounding.
        EXPECT_NEAR(poses[i].x, run[i].x, 0.011f) << "sample " << i;
        EXPECT_NEAR(poses[i].y, run[i].y, 0.011f) << "sample " << i;
    }
}

} // namespace

// --- Keys, gift timer, interstitial timing, random car ------------------------------------------

namespace {

using engine::DateTime;
using engine::TimeSpan;

constexpr std::uint16_t kKeyTime = 10;  // minutes per key
constexpr std::uint16_t kGiftTime = 30; // minutes per gift

/// A game controller that never ran its start-up (its object is inactive), with small tuning,
/// an in-memory store and a wall clock the test moves.
class GameMainClock : public ::testing::Test {
protected:
    void SetUp() override {
        store = engine::SettingsStore::InMemory();
        // The shared pointer does not own the store. The fixture does, so TearDown has to unset it
        // while store still exists.
        engine::SettingsStore::SetShared(store.get());
        cars.Players.resize(6);
        game.KeyTime = kKeyTime;
        game.GiftTime = kGiftTime;
        game.MapColor.resize(2);
        holder = engine::GameObject::CreateDetached("GameMain");
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        main->CarSetting = &cars;
        main->GameSetting = &game;
        main->LevelSetting = &levels;
        main->RacingSetting = &racing;
        // Reads now at each call, so assigning to the field moves the clock for GameMain.
        GameMain::NowSource = [this] { return now; };
        // Comes last, when the store it loads from and the settings are in place. A failure here
        // skips the test body.
        ASSERT_TRUE(SeveCtrl::Load());
    }
    void TearDown() override {
        RunState::Current().Reset();
        // The lambda holds this, so leaving it set would let a later test read a destroyed
        // fixture.
        GameMain::NowSource = nullptr;
        GameMain::Ins = nullptr;
        holder.reset();
        engine::SettingsStore::SetShared(nullptr);
    }

    DateTime now = DateTime::FromTicks(638'000'000'000'000'000);
    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    GameSetting game;
    LevelSetting levels;
    RacingSetting racing;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
};

TEST_F(GameMainClock, KeysRegenerateByTheWallClockUpToFive) {
    struct Case {
        std::int32_t keys;
        double elapsedKeyTimes;
        std::int32_t keysAfter;
        double clockBehindKeyTimes; // how far LastKeyTime ends up behind now; < 0: unchanged
    };
    // With 2 keys and 1.5 key times (15 minutes) gone, one key is added and LastKeyTime moves to 5
    // minutes ago, so the unused half still counts. From 4 keys, 3 key times add just one, and the
    // surplus is dropped by moving the time to now. With 5 or 7 keys nothing changes; 7 is not cut
    // down to 5.
    const std::vector<Case> cases = {
        {4, 3.0, 5, 0.0}, {2, 1.5, 3, 0.5}, {5, 10.0, 5, -1}, {7, 10.0, 7, -1},
        {0, 0.9, 0, -1},  {0, 2.0, 2, 0.0}, {3, 2.0, 5, 0.0}, {1, 3.25, 4, 0.25},
    };
    for (const auto& c : cases) {
        const DateTime last = now - TimeSpan::FromSeconds(c.elapsedKeyTimes * kKeyTime * 60.0);
        SeveCtrl::SeveInfo(GameInfo::TheKey, c.keys);
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(last.ticks));
        main->GetKey();
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TheKey], c.keysAfter)
            << c.keys << " " << c.elapsedKeyTimes;
        const auto stored = std::stoll(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastKeyTime]);
        const DateTime expected = c.clockBehindKeyTimes < 0
                                      ? last
                                      : now - TimeSpan::FromSeconds(c.clockBehindKeyTimes * kKeyTime * 60.0);
        EXPECT_NEAR(static_cast<double>(stored - expected.ticks), 0.0, 1e4)
            << c.keys << " " << c.elapsedKeyTimes;
        // The count must have reached the store as well, not just the values held in memory.
        EXPECT_EQ(engine::SettingsStore::Shared()->GetInt("TheKey", -1), c.keysAfter);
    }
}

TEST_F(GameMainClock, KeyTimeZeroNeverAddsKeys) {
    // Zero minutes per key turns regeneration off. Three days pass and the count stays at 1
    // instead of filling up.
    game.KeyTime = 0;
    SeveCtrl::SeveInfo(GameInfo::TheKey, 1);
    SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string((now - TimeSpan::FromDays(3)).ticks));
    main->GetKey();
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TheKey], 1);
}

TEST_F(GameMainClock, GiftTimerSurvivesAQuit) {
    // 10 minutes into a 30-minute gift, the app quits; it comes back later with 20 minutes to go.
    SeveCtrl::LastGetGiftTime() = now - TimeSpan::FromSeconds(10 * 60);
    // Stores the time still to wait, not a moment: 30 minutes less the 10 already waited.
    main->SeveGiftTime();
    EXPECT_EQ(std::stoll(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastGiftTime]),
              TimeSpan::FromSeconds(20 * 60).ticks);
    now = now + TimeSpan::FromHours(5);
    // Puts the start of the wait 10 minutes before the new now, leaving the stored 20. The 5 hours
    // spent closed do not count towards the gift.
    main->GetLastGiftTime();
    EXPECT_EQ((now - SeveCtrl::LastGetGiftTime()).ticks, TimeSpan::FromSeconds(10 * 60).ticks);

    // A ready gift is stored as "0" and is ready at once after the restart.
    SeveCtrl::LastGetGiftTime() = now - TimeSpan::FromSeconds(45 * 60);
    main->SeveGiftTime();
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastGiftTime], "0");
    main->GetLastGiftTime();
    EXPECT_GE((now - SeveCtrl::LastGetGiftTime()).TotalMinutes(), kGiftTime);
}

TEST_F(GameMainClock, InterstitialsWaitThreeMinutesAndNeverStack) {
    OrvelBasic::AD::ADCenter center;
    main->ADCenter = &center;
    // One second short: only 2 whole minutes have passed, so no ad is shown.
    main->LastTime = now - TimeSpan::FromSeconds(2 * 60 + 59);
    main->isLoad = true;
    main->ADLoad();
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);

    main->LastTime = now - TimeSpan::FromSeconds(3 * 60);
    // Enough time has passed now, but another ad is under way and must not be replaced.
    main->CurrADType = GameMain::ADType::Award;
    main->ADLoad();
    EXPECT_EQ(main->CurrADType, GameMain::ADType::Award);

    main->CurrADType = GameMain::ADType::None;
    main->ADLoad();
    EXPECT_EQ(main->CurrADType, GameMain::ADType::MinuCha);
    // An empty error means success. The result clears CurrADType, without which the next ADLoad
    // could show nothing.
    main->PlayADBack(2, std::nullopt);

    // Whole elapsed minutes count, not the minutes part: 61 minutes is past 3.
    main->LastTime = now - TimeSpan::FromSeconds(61 * 60);
    main->ADLoad();
    EXPECT_EQ(main->CurrADType, GameMain::ADType::MinuCha);

    // Its result ends it whatever it says, and a success restarts the 3 minutes.
    main->PlayADBack(2, std::nullopt);
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    EXPECT_EQ(main->LastTime, now);

    // center is a local and is gone before TearDown runs, so GameMain must drop its pointer here.
    main->ADCenter = nullptr;
}

TEST_F(GameMainClock, OnlyRegainingFocusShowsAnInterstitial) {
    OrvelBasic::AD::ADCenter center;
    main->ADCenter = &center;
    main->isLoad = true;
    main->OnApplicationFocus(false);
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    main->OnApplicationFocus(true);
    EXPECT_EQ(main->CurrADType, GameMain::ADType::PauseCha);
    // A failed showing ends the ad too. If CurrADType stayed set, later interstitials would be
    // blocked.
    main->PlayADBack(2, std::string("ShowFail"));
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);

    // Without a loaded ad it only asks for one.
    main->LoadBack(2, std::string("no fill"));
    EXPECT_FALSE(main->isLoad);
    main->OnApplicationFocus(true);
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    main->ADCenter = nullptr;
}

TEST_F(GameMainClock, RangeACarPicksAnOwnedCarAndSavesIt) {
    for (std::int32_t car : {0, 2, 5}) {
        SeveCtrl::SeveCar(car);
    }
    // The choice is random, so a single draw could hit an owned car by luck; twenty make a wrong
    // pick far more likely to show.
    for (int i = 0; i < 20; ++i) {
        const std::int32_t car = GameMain::RangeACar();
        EXPECT_TRUE(car == 0 || car == 2 || car == 5) << car;
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastCar], car);
    }
}

TEST(GameMainHelpers, ScreenRateLowersLargeScreens) {
    // The limits belong to the better rate: 600 keeps full scale, 601 to 800 gives 0.8, and from
    // 801 on it is 0.6.
    EXPECT_FLOAT_EQ(GameMain::ScreenRateFor(800), 0.8f);
    EXPECT_FLOAT_EQ(GameMain::ScreenRateFor(801), 0.6f);
    EXPECT_FLOAT_EQ(GameMain::ScreenRateFor(600), 1.0f);
    EXPECT_FLOAT_EQ(GameMain::ScreenRateFor(601), 0.8f);
}

} // namespace
