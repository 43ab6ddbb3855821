// The racing screens, opened through the screen manager headless from their shipped templates and
// driven by button name and bus events: the race clock and the seconds flips take off it, the
// finish kept and compared with the best, the ghost distance, the panels and the keys a try
// costs; the race buttons of the selection; and the time and clock rules underneath.
#include "ScreenTestKit.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/RacingRules.h"
#include "game/screens/ScrollItemRacing.h"
#include "game/screens/SelectRacing.h"
#include "game/screens/UI_RacPlay.h"
#include "game/screens/UI_Racing.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/RetateReduce.h"
#include "game/world/StarCtrl.h"
#include "game/world/Teaching.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The rules are called directly, with no scene, so a wrong digit here points at the arithmetic and
// not at a screen.
TEST(RacingRules, TimesClockAndDistancesRead) {
    struct Case {
        std::int64_t hundredths;
        const char* text;
    };
    // Times are whole hundredths of a second: 6550 is 65.50 s, so one minute and 5.50; 60000 is
    // 600 s, so ten minutes. A negative time reads as zero.
    for (const Case& c : {Case{0, "00:00.00"}, Case{6550, "01:05.50"}, Case{12345, "02:03.45"},
                          Case{5999, "00:59.99"}, Case{60000, "10:00.00"}, Case{-5, "00:00.00"}}) {
        EXPECT_EQ(RacingRules::TimeText(c.hundredths), c.text) << c.hundredths;
    }
    EXPECT_EQ(RacingRules::ClockText(1, 5.5f), "01:05.50");
    // One minute is 6000 hundredths and 5.5 s is 550, together 6550, which is the value the text
    // case above starts from.
    EXPECT_EQ(RacingRules::RaceTime(1, 5.5f), 6550);
    EXPECT_EQ(RacingRules::DistanceText(0), "0.00m");
    EXPECT_EQ(RacingRules::DistanceText(12.345f), "12.35m");

    std::int32_t min = 0;
    float t = 59.99f;
    // 59.99 + 0.02 passes 60, so a minute is carried and about 0.01 s stays. The comparison has a
    // tolerance because the seconds are a float.
    RacingRules::Advance(min, t, 0.02f);
    EXPECT_EQ(min, 1);
    EXPECT_NEAR(t, 0.01f, 1e-4);
    // Flip seconds borrow a minute, and a clock never runs below zero.
    RacingRules::TakeOff(min, t, 1.5f);
    // 0.01 - 1.5 is -1.49; the borrowed minute adds 60 and leaves 58.51 with no minutes.
    EXPECT_EQ(min, 0);
    EXPECT_NEAR(t, 58.51f, 1e-3);
    min = 0;
    t = 1;
    // At 0:01 there is no minute to borrow for 1.5 s, so minutes and seconds together must come
    // out as exactly zero.
    RacingRules::TakeOff(min, t, 1.5f);
    EXPECT_EQ(RacingRules::RaceTime(min, t), 0);

    // Only chapter 0 has races. Levels count from 0, so of three races level 1 still has a
    // successor and level 2 has none.
    std::vector<ARacUnits> chapters(2);
    chapters[0].Levels.resize(3);
    EXPECT_TRUE(RacingRules::HasNext(chapters, 0, 1));
    EXPECT_FALSE(RacingRules::HasNext(chapters, 0, 2)) << "the last race of a chapter";
    EXPECT_FALSE(RacingRules::HasNext(chapters, 1, 0)) << "an empty chapter";
    EXPECT_FALSE(RacingRules::HasNext(chapters, 5, 0)) << "a chapter the tuning lacks";
}

/// Two race chapters of three races, the screens' shipped templates and stand-ins for what they
/// open, a controller that never started, and a recorder of the run events.
class RacingScreens : public halvex_test::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        ENGINE_REGISTER_COMPONENT(Teaching);
        ENGINE_REGISTER_COMPONENT(StarCtrl);
        ENGINE_REGISTER_COMPONENT(RetateReduce);
        UseShipped({"UI_RacPlay", "UI_Racing", "UI_RacingPage", "UI_RacingButton"});
        UseStandIns({"UI_ADSTip", "UI_Hall", "UI_RacingRank"});
        // Keys start at 3 below, under this limit of 5, so a key spent or gained would show up in
        // the count.
        game.MaxKey = 5;
        game.Max_ADSKey = 10;
        game.KeyTime = 10;
        racing.Racing.resize(2);
        for (ARacUnits& u : racing.Racing) {
            u.Levels.resize(3);
        }
        main->CurrMode = GameMain::GameMode::Racing;
        // The clock stands at the same tick count that is saved as LastKeyTime further down. No
        // time lies between the two, so the key counts the tests expect don't depend on when they
        // run.
        GameMain::NowSource = [] { return engine::DateTime::FromTicks(638'000'000'000'000'000); };
        ASSERT_TRUE(SeveCtrl::Load());
        SeveCtrl::SeveInfo(GameInfo::IsRacingToo, 1);
        SeveCtrl::SeveInfo(GameInfo::TheKey, 3);
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(638'000'000'000'000'000));
        // Each handler notes its event's text in one shared list, so tests can check the order
        // across different events and not only that each came. The key is stored with its handler
        // because unregistering needs both.
        for (EventKey key : {EventKey::GAMESTAR, EventKey::REVIVE, EventKey::INITROTATE}) {
            const std::string event(key.Text());
            recorders.emplace_back(key, EventManager::RegisterEvent(key, [this, event](EventMessageArgs*) {
                                       posted.push_back(event);
                                   }));
        }
    }
    void TearDown() override {
        // The handlers capture this fixture and write to its list, so they must be off the event
        // bus before the fixture goes away.
        for (auto& [key, handler] : recorders) {
            EventManager::UnRegisterEvent(key, handler);
        }
        ScreenScene::TearDown();
    }

    // Chapter and race are set before the screen is created, so that it opens on them. Events
    // posted while opening are dropped, which leaves in `posted` only what the test itself causes.
    // The null check is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    UI_RacPlay* OpenRace(std::int32_t units, std::uint8_t level) {
        main->CurrUnits = units;
        main->CurrLevel = level;
        auto* screen = mgr->CreateUIByPath<UI_RacPlay>("UI/UI_RacPlay");
        EXPECT_NE(screen, nullptr);
        Frames(1);
        posted.clear();
        return screen;
    }
    /// Finishes the race with the clock at `min` minutes and `t` seconds.
    static void Finish(UI_RacPlay& race, std::int32_t min, float t) {
        // The clock is written directly, so the finish time is exact and owes nothing to the
        // frames run before it.
        race.min = min;
        race.t = t;
        EventManager::PostEvent(EventKey::SUCCESS);
    }
    // This asks for the whole parent chain: an active object under a hidden panel does not count
    // as shown.
    static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
    static std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }
    // A missing label gives a text no test expects, so the check fails with a readable message
    // instead of following a null reference.
    static std::string TextOf(const engine::Ref<engine::Text>& t) { return t ? t->text() : "<none>"; }

    std::vector<std::pair<EventKey, EventHandler>> recorders;
    std::vector<std::string> posted;
};

TEST_F(RacingScreens, AFinishIsKeptAsTheBestTimeOnlyWhenItBeatsIt) {
    UI_RacPlay* race = OpenRace(0, 0);
    ASSERT_NE(race, nullptr);
    EXPECT_TRUE(race->isStart);
    Finish(*race, 1, 5.5f);
    Frames(1);
    // This is a reference into the live record, so the checks after the second try below read what
    // that try left there.
    SeveCtrl::MyRacingData& r = SeveCtrl::RacingRecord()[0][0];
    EXPECT_TRUE(r.Pass);
    EXPECT_EQ(r.Time, 6550) << "1 minute 5.5 seconds";
    EXPECT_EQ(TextOf(race->WinTime), "01:05.50");
    EXPECT_TRUE(Shown(race->Win));
    EXPECT_TRUE(Shown(race->Next)) << "race 1 of 3";
    EXPECT_TRUE(Shown(race->Return));
    EXPECT_FALSE(race->isStart) << "the clock stops";

    // A crash after the finish changes nothing.
    EventManager::PostEvent(EventKey::GAMEOVER);
    Frames(1);
    EXPECT_FALSE(Shown(race->Lose));
    EXPECT_TRUE(Shown(race->Win));

    // A slower try keeps the best time and its car.
    r.CarID = 7;
    ASSERT_TRUE(driver->Press("btn_Again"));
    // The turn count is reset before the car is revived. SUCCESS and GAMEOVER are not recorded, so
    // these two are all that the retry posted.
    EXPECT_EQ(posted, (std::vector<std::string>{"INITROTATE", "REVIVE"}));
    EXPECT_FALSE(Shown(race->Win));
    // Two minutes are 12000 hundredths, slower than the 6550 on record.
    Finish(*race, 2, 0);
    Frames(1);
    EXPECT_EQ(r.Time, 6550);
    EXPECT_EQ(r.CarID, 7);
}

TEST_F(RacingScreens, TheLastRaceOfAChapterOffersNoNextRace) {
    // Chapter 1, race 2 is the third of three, counted from 0, so no race follows it.
    UI_RacPlay* race = OpenRace(1, 2);
    Finish(*race, 0, 30);
    Frames(1);
    EXPECT_TRUE(Shown(race->Win));
    EXPECT_FALSE(Shown(race->Next));
    EXPECT_TRUE(Shown(race->Return));
}

TEST_F(RacingScreens, BankedFlipsTakeTheirSecondsOffTheClock) {
    UI_RacPlay* race = OpenRace(0, 0);
    race->isStart = false; // the clock stands, so only the flips move it
    race->t = 10;
    // `num` carries the running count 1, 2, 3, not one per event. The turns are then banked by
    // ROTATE_ADD.
    for (std::int16_t n = 1; n <= 3; ++n) {
        EventMessageArgs turn;
        turn.AddOrReplaceMessage("num", n);
        EventManager::PostEvent(EventKey::ROTATE, &turn);
    }
    EventManager::PostEvent(EventKey::ROTATE_ADD);
    // With the clock standing, the many frames can't add time; they only let the banked seconds
    // come off: 10 - 1.5 = 8.5.
    Frames(120);
    EXPECT_FLOAT_EQ(race->t, 8.5f) << "three turns are worth 1.5 seconds";
    EXPECT_EQ(TextOf(race->TimeClock), "00:08.50");
}

TEST_F(RacingScreens, TheDistanceToTheGhostShowsOnTheSideOfTheLead) {
    UI_RacPlay* race = OpenRace(0, 0);
    auto car = engine::GameObject::CreateDetached("Car");
    auto ghost = engine::GameObject::CreateDetached("Ghost");
    main->CurrPlayer = engine::Ref<engine::GameObject>(car.get());
    main->CurrGhostPlayer = engine::Ref<engine::GameObject>(ghost.get());
    struct Case {
        float car, ghost;
        const char* zuo;
        const char* you;
        bool ahead;
    };
    // The gap is the difference in x: 12.5 - 2 = 10.50 ahead, 4.25 - 2 = 2.25 behind. A tie counts
    // as being ahead, with 0.00m.
    for (const Case& c : {Case{5, 5, "0.00m", "", true}, Case{12.5f, 2, "10.50m", "", true},
                          Case{2, 4.25f, "", "2.25m", false}}) {
        car->transform().SetPosition({c.car, 0, 0});
        // The ghost is set 10 units off in z, which must not count: otherwise the tie would not
        // read 0.00m.
        ghost->transform().SetPosition({c.ghost, 0, 10});
        Frames(1);
        EXPECT_EQ(TextOf(race->Zuo), c.zuo) << c.car << " against " << c.ghost;
        EXPECT_EQ(TextOf(race->You), c.you) << c.car << " against " << c.ghost;
        EXPECT_EQ(Shown(race->ZuoTu), c.ahead);
        EXPECT_EQ(Shown(race->YuoTu), !c.ahead);
    }
    main->CurrGhostPlayer = {};
    Frames(1);
    EXPECT_FALSE(Shown(race->ZuoTu));
    EXPECT_FALSE(Shown(race->YuoTu));
    EXPECT_EQ(TextOf(race->Zuo), "") << "no ghost, no lead";
    // The car is a local object that is destroyed when the test ends, while `main` belongs to the
    // fixture, so the reference is cleared first.
    main->CurrPlayer = {};
}

TEST_F(RacingScreens, WithoutKeysNoTryStartsAndTheKeyPromptOpens) {
    UI_RacPlay* race = OpenRace(0, 0);
    EventManager::PostEvent(EventKey::GAMEOVER);
    Frames(1);
    ASSERT_TRUE(Shown(race->Lose));
    // The keys are taken away only after the race is open and lost, so it is the retry that finds
    // none.
    SeveCtrl::SeveInfo(GameInfo::TheKey, 0);
    ASSERT_TRUE(driver->Press("btn_Again"));
    Frames(1);
    EXPECT_TRUE(driver->IsOpen("UI/UI_ADSTip"));
    // INITROTATE is posted even when the try is refused; the missing REVIVE is what shows that no
    // race began.
    EXPECT_EQ(posted, (std::vector<std::string>{"INITROTATE"})) << "no REVIVE";
    EXPECT_EQ(Keys(), 0);
    EXPECT_TRUE(Shown(race->Lose));
}

TEST_F(RacingScreens, TheSelectionShowsEveryChapterAndARaceButtonStartsOnce) {
    // The record is written before the screen opens. Its 4 and 6550 come back below as the rank
    // text and the time text.
    SeveCtrl::RacingRecord()[1][2] = {true, 4, 6550, 1};
    auto* selection = mgr->CreateUIByPath<UI_Racing>("UI/UI_Racing");
    ASSERT_NE(selection, nullptr);
    Frames(20);
    std::vector<SelectRacing*> buttons;
    for (SelectRacing* b : scene.FindObjectsOfType<SelectRacing>()) {
        buttons.push_back(b);
    }
    ASSERT_EQ(buttons.size(), 6u) << "two chapters of three races";
    EXPECT_EQ(scene.FindObjectsOfType<ScrollItemRacing>().size(), 2u);
    SelectRacing* done = nullptr;
    SelectRacing* first = nullptr;
    // Buttons are picked by their chapter and race, so the test does not depend on the order in
    // which the scene returns them.
    for (SelectRacing* b : buttons) {
        if (b->units == 1 && b->level == 2) {
            done = b;
        }
        if (b->units == 0 && b->level == 0) {
            first = b;
        }
    }
    ASSERT_TRUE(done && first);
    EXPECT_TRUE(Shown(done->Pass) || done->Pass->activeSelf());
    EXPECT_EQ(TextOf(done->TimeT), "01:05.50");
    EXPECT_EQ(TextOf(done->RankT), "4");
    EXPECT_TRUE(first->NoPass->activeSelf());
    // Race index 0 is labelled 1 for the player.
    EXPECT_EQ(TextOf(first->LevelTT), "1");

    posted.clear();
    first->ClickThis();
    first->ClickThis();
    EXPECT_EQ(posted, (std::vector<std::string>{"GAMESTAR"})) << "a second tap does nothing";
    // SetUp gave 3 keys. The first tap takes one; the second must neither post another start nor
    // take another key.
    EXPECT_EQ(Keys(), 2) << "one key spent";
}

} // namespace
