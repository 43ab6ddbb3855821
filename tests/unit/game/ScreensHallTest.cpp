// The hall and its mode selection pop-up, opened through the screen manager headless from their
// shipped templates and driven by button name, with the wall clock held by the test.
#include "LogCapture.h"
#include "ScreenTestKit.h"
#include "game/ads/ADCenter.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/base/CarSetting.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/Task.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"
#include "game/screens/HallGiftAni.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Award.h"
#include "game/screens/UI_Hall.h"
#include "game/screens/UI_Select.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/PropComponents.h"
#include "game/world/RecordComponents.h"
#include "game/world/StarCtrl.h"
#include "sdk/AdNetwork.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using halvex_test::ReadShipped;

// Builds a time on one fixed day, so two results differ by clock time alone: At(12, 9, 57, 500)
// lies half a second after 12:09:57. FromParts takes whole seconds, hence the milliseconds added
// as ticks. Its result is dereferenced unchecked, so the parts must form a real time.
engine::DateTime At(int hour, int minute, int second, int millisecond = 0) {
    return *engine::DateTime::FromParts(2026, 5, 6, hour, minute, second) +
           engine::TimeSpan::FromTicks(millisecond * engine::TimeSpan::kTicksPerMillisecond);
}

/// A never-started game controller holding a screen manager over the shipped hall, pop-up and
/// award templates (the screens the hall leads to are stand-ins), an in-memory store, small
/// tuning and a wall clock the test sets.
class HallScreens : public halvex_test::ScreenScene {
protected:
    // The base set-up has to run first, since main, game, cars and the template helpers used here
    // come from it. Tests then change single values on top of this starting point before they open
    // the hall.
    void SetUp() override {
        ScreenScene::SetUp();
        RegisterPropComponents();
        RegisterRecordComponents();
        UseShipped({"UI_Hall", "UI_Select", "UI_Award", "UI_Tip"});
        UseStandIns({"UI_Play", "UI_Level", "UI_Racing", "UI_Rank", "UI_MyInfo", "UI_ChangeName"});
        // Both gift times are in minutes: a box taken at 12:00 is ready at 12:10, and the skip is
        // offered once 5 minutes or less remain.
        game.GiftTime = 10;
        game.GetGiftTime = 5;
        game.DrawGold = 100;
        // The three odds add up to 100. A test that needs one certain prize gives the other two
        // odds of 0.
        game.GetGoldOdds = 60;
        game.GetCarOdds = 15;
        game.GetThemeOdds = 25;
        game.MinGold = 50;
        // The upper bound is exclusive, so a gold prize lies between 50 and 200.
        game.MaxGold = 201;
        game.WaitTip = "商店即将开放";
        game.ADLoadFileTip = "广告未加载";
        game.MapColor.resize(3);
        // Four cars, ids 0 to 3. Car 0 is owned from the start and car 1 belongs to a task, which
        // leaves 2 and 3 for the gift box to give.
        cars.Players.resize(4);
        cars.Players[1].ObType = ObtainType::Task; // never drawn from the gift box
        // Two tasks are enough to see one paid and the next shown. Finishing the first takes 100
        // and pays 50 gold, figures the task bar test counts on.
        tasks.AllTask = {
            ATask{0, TaskType::Run, "Drive 100 m", 100, 0, 0, TaskAward::Gold, 50},
            ATask{1, TaskType::Grade, "Score 500", 500, 0, 0, TaskAward::Gold, 80},
        };
        main->Tasks = &tasks;
        // now is set before the clock source is installed. The source reads the member at each
        // call, so a test moves the wall clock just by assigning to now.
        now = At(12, 0, 0);
        GameMain::NowSource = [this] { return now; };
        // Loading precedes the writes below, which put the starting state on top of whatever was
        // loaded. A failure here is fatal, so gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(SeveCtrl::Load());
        SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 1);
        SeveCtrl::PlayerCar()[0] = true; // the car everybody starts with
        SeveCtrl::Theme()[0] = true;
        // Ownership flags and the "has them all" results are kept apart: after a write to
        // PlayerCar or Theme the matching Judge call has to run again before the hall relies on
        // it.
        SeveCtrl::JudgeHaveAllCars();
        SeveCtrl::JudgeHaveAllTheme();
        SeveCtrl::LastGetGiftTime() = At(11, 0, 0); // the box is ready
        TaskCtrl::GetTask(0);
        // The handler captures this, so TearDown must unregister it before the fixture is
        // destroyed.
        awards = EventManager::RegisterEvent(EventKey::GOLDPS, [this](EventMessageArgs*) { ++collected; });
    }
    void TearDown() override {
        // The handler is missing when SetUp stopped at its fatal check, because registration comes
        // last there and TearDown runs all the same.
        if (awards) {
            EventManager::UnRegisterEvent(EventKey::GOLDPS, *awards);
        }
        ScreenScene::TearDown();
        // The task state is static and outlives the fixture, so it is reset here to keep one
        // test's current task out of the next.
        TaskCtrl::Reset();
        TaskCtrl::CradeAwardUI = nullptr;
    }

    /// Opens the hall as the game controller does and lets it run its first frame.
    UI_Hall* OpenHall() {
        main->OpenHall();
        // One short frame gives the new hall its first update while using up just 0.02 s of game
        // time, so a count-down still shows the value it opened with.
        Frames(1, 0.02);
        auto* hall = dynamic_cast<UI_Hall*>(mgr->GetUIByPath("UI/UI_Hall"));
        // ASSERT_NE cannot be used in a function that returns a value. The check here records the
        // failure and callers stop on the null pointer themselves.
        EXPECT_NE(hall, nullptr);
        return hall;
    }
    /// Game seconds in frames of a quarter second (a frame advances at most a third of one).
    void Seconds(double s) { Frames(static_cast<int>(s * 4 + 0.5), 0.25); }
    // Looks at the button's own state and not at a tap, so a test can ask repeatedly without
    // opening the box.
    bool GiftClickable(const UI_Hall& hall) const {
        return hall.Gift->GetComponent<engine::Button>()->interactable();
    }
    // The skip counts as offered when three things agree: its component is enabled, the AD object
    // is active and the button takes taps. Any one of them alone could be left over from another
    // state.
    bool SkipOffered(const UI_Hall& hall) const {
        return hall.GiftAD->enabled() && hall.AD->activeSelf() &&
               hall.GiftAD->gameObject().GetComponent<engine::Button>()->interactable();
    }
    // Reads the balance in memory. Tests that care about saving compare it with the store as well.
    static std::int32_t Gold() { return SeveCtrl::PlayerInfo()[GameInfo::Gold]; }
    UI_Award* Award() const { return dynamic_cast<UI_Award*>(mgr->GetUIByPath("UI/UI_Award")); }

    /// An ad center over the stand-in network answering at once (rules 0 and 1).
    void MakeAdCenter() { StartAds(7); }

    // main keeps a pointer to this object, so it lives in the fixture and not in SetUp.
    Task tasks;
    // The wall clock, which stands still while frames run. The hall works out the remaining wait
    // from it on opening, and the count-down then follows game time, so the two are advanced
    // separately.
    engine::DateTime now;
    std::optional<EventHandler> awards;
    // Counts GOLDPS events, the signal seen when an award is collected.
    int collected = 0;
};

TEST_F(HallScreens, OpensOnTheBackLayerShowingTheSavedValues) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 321);
    SeveCtrl::SeveInfo(GameInfo::MaxGrade, 987);
    SeveCtrl::SeveInfo(GameInfo::Country, 3);
    SeveCtrl::SeveInfoStr(GameInfoStr::MyNickName, "Zed");
    // The current grade comes from the controller and not from the saved values, unlike the other
    // numbers checked here.
    main->CurrGrade = 45;
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->UIType(), OrvelBasic::UI::UIType::SceneBack);
    // The controller keeps its own reference to the open hall. Other tests check that it is empty
    // again once the hall has closed.
    EXPECT_EQ(main->hall.Get(), &hall->gameObject());
    EXPECT_EQ(hall->Gold->text(), "321");
    EXPECT_EQ(hall->Grade->text(), "45");
    EXPECT_EQ(hall->MaxGrade->text(), "987");
    EXPECT_EQ(hall->Nick->text(), "Zed");
    EXPECT_FALSE(hall->Set->activeSelf());
    EXPECT_FALSE(hall->Teach->activeSelf()) << "not a first visit";

    // The nickname or country changed on the server: the hall follows.
    SeveCtrl::SeveInfoStr(GameInfoStr::MyNickName, "Kay");
    // No frame runs between the event and the check, so the label has to be rewritten while the
    // event is being posted.
    EventManager::PostEvent(EventKey::CHANGEINFO);
    EXPECT_EQ(hall->Nick->text(), "Kay");
}

TEST_F(HallScreens, OpeningRefreshesTheRankingOnceHalfAnHourHasPassed) {
    // Nothing listens there: the quest only has to be started.
    OrvelBasic::Common::NetMgr net("http://127.0.0.1:1/gamestatic.asmx/GameStaticData");
    RankConnect rank(net);
    main->RankConnect = &rank;
    // 10 minutes is too soon and exactly 30 already counts. 61 minutes guards the use of the whole
    // elapsed time: its minutes part is just 1, so comparing that part alone would skip the
    // request.
    for (const auto& [minutes, asks] : {std::pair{10, 0}, std::pair{61, 1}, std::pair{30, 1}}) {
        // Requests tracked for the previous case would otherwise be counted again, since the
        // channel is shared by all three cases.
        net.Channel().Clear();
        main->LastRankTime = now - engine::TimeSpan::FromSeconds(minutes * 60.0);
        ASSERT_NE(OpenHall(), nullptr);
        EXPECT_EQ(net.Channel().TrackedCount(), static_cast<std::size_t>(asks)) << minutes << " minutes";
        // The ranking check belongs to opening, so the hall must be gone, with a frame to finish
        // closing, before the next case opens a new one.
        mgr->CloseAll(true);
        Frames(1, 0.02);
    }
    net.Channel().Clear();
    // rank and net are locals while main belongs to the fixture, so the pointer is cleared before
    // they are destroyed.
    main->RankConnect = nullptr;
}

TEST_F(HallScreens, FirstVisitShowsTheHintOnceAndItsNextButtonIsSilent) {
    SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 0);
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(hall->Teach->activeSelf());
    // Opening the hall sets the flag by itself, in memory and in the store, before the hint is
    // tapped through. A second visit therefore counts as a return even if the player leaves in the
    // middle of the hint.
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsAgainGame], 1);
    EXPECT_EQ(store->GetInt("IsAgainGame"), 1);
    // Capturing starts after the hall has opened, so the lines searched below come from the two
    // taps and not from loading the template.
    halvex_test::LogCapture log;
    // A pressed step hides its own button, which the driver reports as not taking the tap.
    (void)driver->Press("Next");
    // The hint has two steps here: the first tap moves on to the second and leaves the hint open.
    EXPECT_TRUE(hall->Teach->activeSelf());
    (void)driver->Press("Next");
    EXPECT_FALSE(hall->Teach->activeSelf()) << "the last step closes the hint";
    for (const std::string& line : log.TakeTexts()) {
        EXPECT_EQ(line.find("没有这个按钮逻辑"), std::string::npos) << "\"Next\" is no unknown button";
    }
}

TEST_F(HallScreens, ShopPulsesOnceADrawIsAffordable) {
    struct Case {
        std::int32_t gold;
        bool allCarsOwned;
        bool pulses;
    };
    // DrawGold 100 after 2 draws costs 400.
    const Case cases[] = {{399, false, false}, {400, false, true}, {5000, false, true}, {5000, true, false}};
    SeveCtrl::SeveInfo(GameInfo::DrawNum, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        SeveCtrl::SeveInfo(GameInfo::Gold, c.gold);
        // A pulsing shop saves this flag as 1, so it is put back to 0 to make each case start with
        // a locked shop.
        SeveCtrl::SeveInfo(GameInfo::IsShopOpen, 0);
        // Starts at 1 because car 0 is owned in all cases. The flags are written both ways, since
        // the last case hands the cars out.
        for (std::size_t i = 1; i < cars.Players.size(); ++i) {
            SeveCtrl::PlayerCar()[i] = c.allCarsOwned;
        }
        SeveCtrl::JudgeHaveAllCars();
        UI_Hall* hall = OpenHall();
        ASSERT_NE(hall, nullptr);
        EXPECT_EQ(hall->Shop->isStart, c.pulses);
        EXPECT_EQ(hall->ShopSuoObj->activeSelf(), !c.pulses) << "the lock goes when the shop opens";
        // The shop's parent object is switched along with the pulse, so the button cannot be
        // tapped while the shop is locked.
        EXPECT_EQ(hall->Shop->transform().Parent()->gameObject().activeSelf(), c.pulses);
        EXPECT_EQ(hall->ShowShopEffect->activeSelf(), c.pulses);
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsShopOpen], c.pulses ? 1 : 0);
        if (c.pulses) {
            ASSERT_TRUE(driver->Press("btn_Shop"));
            EXPECT_TRUE(driver->IsOpen("UI/UI_Tip")) << "the shop only shows its waiting tip";
        }
        main->CloseHall();
        Frames(1);
    }
}

// The wait shown on opening is GiftTime minus the wall time since the box was taken, cut down to
// whole seconds. At 12:04:58.5 there are 301.5 s left, which gives 301 and "05:01". The skip is
// offered from 300 s down, so it is missing at 301 and present at 270.
TEST_F(HallScreens, GiftCountDownShowsTheWaitAndOffersTheSkipInItsLastMinutes) {
    struct Case {
        engine::DateTime opened;
        std::string shown;
        std::int32_t second;
        bool skip;
    };
    // The box was taken at 12:00:00 with GiftTime 10 and GetGiftTime 5.
    const Case cases[] = {
        {At(12, 0, 0, 300), "09:59", 599, false}, // the fraction of a second already gone is dropped
        {At(12, 4, 58, 500), "05:01", 301, false},
        {At(12, 5, 30), "04:30", 270, true},
    };
    // The time is written once for the three cases because opening the hall does not change it;
    // taking the box does.
    SeveCtrl::LastGetGiftTime() = At(12, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        now = c.opened;
        UI_Hall* hall = OpenHall();
        ASSERT_NE(hall, nullptr);
        EXPECT_EQ(hall->DaoJiShi->text(), c.shown);
        EXPECT_EQ(hall->second, c.second);
        EXPECT_TRUE(hall->CountingDown());
        EXPECT_TRUE(hall->DaoJiShiAD->activeSelf());
        EXPECT_FALSE(GiftClickable(*hall));
        EXPECT_FALSE(hall->GiftAni->enabled());
        EXPECT_EQ(SkipOffered(*hall), c.skip);
        main->CloseHall();
        Frames(1);
    }

    // From 05:01 the skip appears the moment the count-down shows 05:00.
    now = At(12, 4, 58, 500);
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    // The opening frame of 0.02 s and four frames of 0.25 s make 1.02 s, enough for one step from
    // 301 to 300, the first value at which the skip is offered.
    Seconds(1);
    EXPECT_EQ(hall->DaoJiShi->text(), "05:00");
    EXPECT_TRUE(SkipOffered(*hall));
    Seconds(1);
    EXPECT_EQ(hall->DaoJiShi->text(), "04:59");
}

// Follows one box through the end of its wait: refused both as a direct call and as a tap, then
// ready by itself, then opened.
TEST_F(HallScreens, GiftBoxWaitingIgnoresTapsAndOpensWhenTheCountDownEnds) {
    SeveCtrl::LastGetGiftTime() = At(12, 0, 0);
    now = At(12, 9, 57, 500); // 2 s left
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->second, 2);
    // Calling the method goes round the disabled button and so tests the method's own check of the
    // remaining wait.
    hall->OpenGift(); // what "btn_LiWu" does; the button itself does not even take the tap
    EXPECT_FALSE(driver->Press("btn_LiWu"));
    Frames(2);
    EXPECT_EQ(Award(), nullptr) << "a waiting box gives nothing";

    // A quarter second beyond the 2 s that were left, so that the last step has surely been taken.
    Seconds(2.25);
    EXPECT_LE(hall->second, 0);
    EXPECT_FALSE(hall->CountingDown());
    EXPECT_FALSE(hall->DaoJiShiAD->activeSelf());
    EXPECT_TRUE(GiftClickable(*hall));
    EXPECT_TRUE(hall->GiftAni->enabled());
    (void)driver->Press("btn_LiWu"); // opening restarts the wait: the button goes unclickable
    EXPECT_NE(Award(), nullptr);
}

// Guards against judging the wait by the minutes part of the elapsed time. After exactly two hours
// that part is 0, which would look like a box taken this very minute and start a new count-down of
// ten.
TEST_F(HallScreens, GiftBoxReopenedHoursLaterIsReadyAtOnce) {
    SeveCtrl::LastGetGiftTime() = At(10, 0, 0);
    UI_Hall* hall = OpenHall(); // 12:00, two hours on: the minutes part of the wait is 0
    ASSERT_NE(hall, nullptr);
    EXPECT_LE(hall->second, 0);
    EXPECT_FALSE(hall->CountingDown());
    EXPECT_FALSE(hall->DaoJiShiAD->activeSelf());
    EXPECT_TRUE(GiftClickable(*hall));
    EXPECT_TRUE(hall->GiftAni->enabled());
}

// The car and theme odds stay at 15 and 25, so some draws may land on a prize that cannot be
// given. With everything owned, these have to end as gold too, which is why several draws are
// made.
TEST_F(HallScreens, GiftBoxGivesGoldWhenEveryCarAndThemeIsOwned) {
    for (std::size_t i = 0; i < cars.Players.size(); ++i) {
        SeveCtrl::PlayerCar()[i] = true;
    }
    for (std::size_t i = 0; i < game.MapColor.size(); ++i) {
        SeveCtrl::Theme()[i] = true;
    }
    SeveCtrl::JudgeHaveAllCars();
    SeveCtrl::JudgeHaveAllTheme();
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    for (int draw = 0; draw < 6; ++draw) {
        SCOPED_TRACE(draw);
        const std::int32_t before = Gold();
        // Setting the remaining seconds to 0 makes the box ready at once, so that six draws need
        // no six waits.
        hall->second = 0;
        hall->OpenGift();
        EXPECT_EQ(UI_Award::Run().Task, TaskAward::Gold);
        // 0 marks an award from the gift box here; the task bar test expects 1 for an award paid
        // by a task.
        EXPECT_EQ(UI_Award::Run().AwardLogoType, 0);
        EXPECT_GE(UI_Award::Run().NumOrID, game.MinGold);
        EXPECT_LT(UI_Award::Run().NumOrID, game.MaxGold);
        // The amount announced and the amount paid must be the same, both in memory and in the
        // store.
        EXPECT_EQ(Gold(), before + UI_Award::Run().NumOrID);
        EXPECT_EQ(store->GetInt("Gold"), Gold());
        // The wait starts again from the full GiftTime.
        EXPECT_EQ(SeveCtrl::LastGetGiftTime(), now);
        EXPECT_EQ(hall->DaoJiShi->text(), "10:00");
        EXPECT_TRUE(hall->CountingDown());
        Seconds(1.25); // another game clock second: another seed
    }
}

TEST_F(HallScreens, GiftBoxCarPrizeIsALotteryCarNotOwnedYetAndUnlocksTheShop) {
    // With odds of 0, 1 and 0 a car is the one possible prize kind, so the test does not depend on
    // the draw.
    game.GetGoldOdds = 0;
    game.GetCarOdds = 1;
    game.GetThemeOdds = 0;
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    // Makes sure that the shop is locked beforehand. Otherwise the unlocking checked after the
    // prize would prove nothing.
    ASSERT_TRUE(hall->ShopSuoObj->activeSelf());
    const std::int32_t gold = Gold();
    (void)driver->Press("btn_LiWu"); // opening restarts the wait: the button goes unclickable
    EXPECT_EQ(UI_Award::Run().Task, TaskAward::Car);
    const std::int32_t car = UI_Award::Run().NumOrID;
    EXPECT_TRUE(car == 2 || car == 3) << car << ": car 0 is owned and car 1 is a task car";
    EXPECT_TRUE(SeveCtrl::PlayerCar()[static_cast<std::size_t>(car)]);
    // Ownership is saved under a key made from the car's id, for example "Player2" for car 2.
    EXPECT_EQ(store->GetInt("Player" + std::to_string(car)), 1);
    EXPECT_EQ(Gold(), gold);
    EXPECT_FALSE(hall->ShopSuoObj->activeSelf());
    EXPECT_TRUE(hall->ShowShopEffect->activeSelf());
    EXPECT_TRUE(driver->IsOpen("UI/UI_Award"));

    // Collecting flies the gift to the shop button, which pops when it lands.
    Frames(8);
    (void)driver->Press("btn_MaskBg"); // the panel hides its button as it goes
    Frames(8);
    EXPECT_EQ(collected, 1);
    EXPECT_TRUE(hall->GiftPS->gameObject().activeSelf());
    // Six frames of 0.25 s are 1.5 s, in which the flying gift has to land and switch itself off.
    Frames(6, 0.25);
    EXPECT_FALSE(hall->GiftPS->gameObject().activeSelf());
}

TEST_F(HallScreens, TaskBarFillsThenPaysTheTaskAndShowsTheNext) {
    SeveCtrl::SeveInfo(GameInfo::TaskCom, 100);
    SeveCtrl::SeveInfo(GameInfo::Gold, 10);
    // LastNum is the progress shown last time. The bar starts there, at 40 of 100, and fills up to
    // TaskCom, which is 100.
    main->LastNum = 40;
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->TaskContent->text(), "Drive 100 m");
    EXPECT_EQ(hall->TaskNum->text(), "100/100");
    EXPECT_TRUE(main->CurrTaskIsOver);
    EXPECT_TRUE(hall->isShow);
    EXPECT_TRUE(hall->Mask->activeSelf()) << "input is blocked while the bar fills";
    // The tolerance is wide because the opening frame may already have moved the bar a little from
    // 0.4.
    EXPECT_NEAR(hall->TaskSlider->value(), 0.4f, 0.05f);
    EXPECT_FALSE(driver->Press("btn_Level")) << "the mask takes the tap";

    // Turns the length of the animation into frames of 0.1 s plus two spare ones; 1.5 s, for
    // instance, would give 17 frames.
    Frames(static_cast<int>(hall->TaskAnimSeconds() * 10) + 2, 0.1);
    EXPECT_FALSE(hall->isShow);
    EXPECT_FALSE(hall->Mask->activeSelf());
    EXPECT_TRUE(hall->RenWuPS->IsPlaying());
    EXPECT_EQ(Gold(), 60) << "the task's 50 gold";
    EXPECT_EQ(UI_Award::Run().Task, TaskAward::Gold);
    EXPECT_EQ(UI_Award::Run().AwardLogoType, 1);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Award"));
    // Paying the task and moving on happen together: the bar shows the next task with its progress
    // back at 0 while the award panel is open.
    EXPECT_EQ(hall->TaskContent->text(), "Score 500");
    EXPECT_EQ(hall->TaskNum->text(), "0/500");
    EXPECT_FALSE(main->CurrTaskIsOver);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TaskId], 1);

    // The award's gold flies to the counter, which shows the new amount when it lands.
    hall->Gold->SetText("?");
    Frames(8);
    (void)driver->Press("btn_MaskBg"); // the panel hides its button as it goes
    Frames(8);
    ASSERT_TRUE(hall->GoldPS->gameObject().activeSelf());
    Frames(6, 0.25);
    EXPECT_FALSE(hall->GoldPS->gameObject().activeSelf());
    EXPECT_EQ(hall->Gold->text(), "60");
}

TEST_F(HallScreens, TaskBarWithoutProgressToShowStaysAndAFinishedListHidesIt) {
    SeveCtrl::SeveInfo(GameInfo::TaskCom, 30);
    // Equal old and new progress means nothing to animate: the bar stands at 30 of 100 and no mask
    // blocks the input.
    main->LastNum = 30;
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    EXPECT_FALSE(hall->isShow);
    EXPECT_FALSE(hall->Mask->activeSelf());
    EXPECT_NEAR(hall->TaskSlider->value(), 0.3f, 0.01f);
    main->CloseHall();
    Frames(1);

    // An id beyond the two tasks stands for a finished list, which leaves empty texts and a hidden
    // bar.
    TaskCtrl::GetTask(99);
    hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->TaskContent->text(), "");
    EXPECT_EQ(hall->TaskNum->text(), "");
    EXPECT_FALSE(hall->TaskSlider->gameObject().activeSelf());
}

TEST_F(HallScreens, SettingsTogglesShowAndSaveTheirValuesAndMuteTheAudio) {
    main->AudioMgr = AudioMgr::Create(&loader);
    // Written before opening, because the hall sets its switches and the muting from the saved
    // values as it opens. The value 1 means switched on, and on means muted.
    SeveCtrl::SeveInfo(GameInfo::Music, 1);
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->SetToggle.size(), 6u);
    engine::Toggle* music = hall->SetToggle[3].Get();
    engine::Toggle* sound = hall->SetToggle[4].Get();
    engine::Toggle* shake = hall->SetToggle[5].Get();
    ASSERT_TRUE(music && sound && shake);
    EXPECT_TRUE(music->isOn());
    EXPECT_FALSE(sound->isOn());
    EXPECT_FALSE(shake->isOn());
    EXPECT_TRUE(main->AudioMgr->IsMute(AudioMgr::AudioType::back)) << "music muted as saved";
    EXPECT_FALSE(main->AudioMgr->IsMute(AudioMgr::AudioType::effect));

    // The settings button opens the panel; each switch saves 1 when on and 0 when off.
    hall->SetButton->SetIsOn(true);
    EXPECT_TRUE(hall->Set->activeSelf());
    struct Step {
        engine::Toggle* toggle;
        GameInfo key;
        bool on;
    };
    // Sound goes on and off again to show both directions, and music goes from its saved 1 to 0.
    // Shake has no audio channel to check, just its saved value.
    for (const Step& s : {Step{sound, GameInfo::Sound, true}, Step{shake, GameInfo::Shake, true},
                          Step{music, GameInfo::Music, false}, Step{sound, GameInfo::Sound, false}}) {
        s.toggle->SetIsOn(s.on);
        EXPECT_EQ(SeveCtrl::PlayerInfo()[s.key], s.on ? 1 : 0);
        EXPECT_EQ(store->GetInt(std::string(SeveCtrl::KeyName(s.key))), s.on ? 1 : 0);
        if (s.key == GameInfo::Sound) {
            EXPECT_EQ(main->AudioMgr->IsMute(AudioMgr::AudioType::effect), s.on);
        }
    }
    EXPECT_FALSE(main->AudioMgr->IsMute(AudioMgr::AudioType::back)) << "music back on";
    hall->SetButton->SetIsOn(false);
    EXPECT_FALSE(hall->Set->activeSelf());
}

TEST_F(HallScreens, ModeSelectionStartsAnEndlessRunAndClosesTheHall) {
    std::vector<std::string> starts;
    // The handler refers to the local list, so it is unregistered further down, before the list
    // goes out of scope.
    EventHandler start = EventManager::RegisterEvent(EventKey::GAMESTAR, [&](EventMessageArgs* a) {
        const auto* mode = a ? a->GetMessage<GameMain::GameMode>("mode") : nullptr;
        const auto* units = a ? a->GetMessage<std::int32_t>("units") : nullptr;
        const auto* level = a ? a->GetMessage<std::uint8_t>("level") : nullptr;
        // A fatal check inside the lambda leaves just the lambda. Nothing is added to the list
        // then, and the comparison at the end fails as well.
        ASSERT_TRUE(mode && units && level) << "mode (GameMode), units (int32), level (byte)";
        starts.push_back(std::to_string(static_cast<int>(*mode)) + "/" + std::to_string(*units) + "/" +
                         std::to_string(*level));
    });
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    // Changed after the hall has opened, so the 7 expected in LastNum must be copied when the run
    // starts and not when the hall opens.
    SeveCtrl::SeveInfo(GameInfo::TaskCom, 7);
    ASSERT_TRUE(driver->Press("btn_Level"));
    auto* select = dynamic_cast<UI_Select*>(mgr->GetUIByPath("UI/UI_Select"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->UIType(), OrvelBasic::UI::UIType::BannerUI);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Hall")) << "the hall stays under the pop-up";
    Frames(8);
    (void)driver->Press("btn_Chall");
    (void)driver->Press("btn_Chall"); // one run per pop-up
    Frames(1);
    EventManager::UnRegisterEvent(EventKey::GAMESTAR, start);
    // Mode, units and level of a single start. A second entry would mean that the second tap had
    // started another run.
    EXPECT_EQ(starts, std::vector<std::string>{"0/0/0"});
    EXPECT_EQ(main->LastNum, 7);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Play"));
    EXPECT_FALSE(driver->IsOpen("UI/UI_Select"));
    EXPECT_FALSE(driver->IsOpen("UI/UI_Hall"));
    EXPECT_EQ(main->hall.Get(), nullptr);
}

TEST_F(HallScreens, ButtonsLeadToTheirScreens) {
    struct Case {
        const char* button;
        const char* opens;
        bool hallStays;
    };
    const Case cases[] = {
        {"btn_StartEndless", "UI/UI_Level", false},
        {"btn_Rank", "UI/UI_Rank", false},
        {"btn_Head", "UI/UI_MyInfo", false},
        {"btn_ChangeNick", "UI/UI_ChangeName", true},
        {"btn_Shop", "UI/UI_Tip", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The shop button can be tapped once a draw is affordable, so this case needs gold before
        // the hall opens.
        if (std::string(c.button) == "btn_Shop") {
            SeveCtrl::SeveInfo(GameInfo::Gold, 1000);
        }
        ASSERT_NE(OpenHall(), nullptr);
        ASSERT_TRUE(driver->Press(c.button));
        Frames(1);
        EXPECT_NE(mgr->GetUIByPath(c.opens), nullptr);
        EXPECT_EQ(driver->IsOpen("UI/UI_Hall"), c.hallStays);
        // Screens opened by one case stay open, and the hall they replaced is gone. They are
        // closed here so that the next case does not find them by path.
        for (const char* path : {"UI/UI_Level", "UI/UI_Rank", "UI/UI_MyInfo", "UI/UI_ChangeName"}) {
            if (auto* screen = mgr->GetUIByPath(path)) {
                screen->Close();
            }
        }
        main->CloseHall();
        Frames(1);
    }

    // From the pop-up: racing opens the racing selection and closes the hall; the close button
    // only slides the pop-up away.
    ASSERT_NE(OpenHall(), nullptr);
    ASSERT_TRUE(driver->Press("btn_Level"));
    // The pop-up slides in and out, so frames are needed between the taps for it to arrive and to
    // leave.
    Frames(8);
    (void)driver->Press("btn_Close"); // the panel hides its buttons as it goes
    Frames(8);
    EXPECT_FALSE(driver->IsOpen("UI/UI_Select"));
    EXPECT_TRUE(driver->IsOpen("UI/UI_Hall"));
    ASSERT_TRUE(driver->Press("btn_Level"));
    Frames(8);
    (void)driver->Press("btn_Rac");
    Frames(8);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Racing"));
    EXPECT_FALSE(driver->IsOpen("UI/UI_Select"));
    EXPECT_FALSE(driver->IsOpen("UI/UI_Hall"));
}

TEST_F(HallScreens, AScreenThatCannotOpenLeavesTheHallWhereItIs) {
    // Without its template the level screen cannot be built. The hall may close only after the
    // next screen has opened, or the player would be left without a screen.
    std::filesystem::remove(assetsDir / "UI" / "UI_Level.json");
    ASSERT_NE(OpenHall(), nullptr);
    halvex_test::LogCapture log;
    ASSERT_TRUE(driver->Press("btn_StartEndless"));
    Frames(1);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Hall"));
    EXPECT_FALSE(log.TakeTexts().empty());
}

TEST_F(HallScreens, UnknownButtonIsLogged) {
    auto tree = nlohmann::json::parse(ReadShipped("UI_Hall"));
    // Adds a node with a name the hall has no case for. It needs an image and a button component
    // so that the driver can tap it like the real ones.
    tree["children"].push_back({{"name", "btn_Mystery"},
                                {"rect",
                                 {{"anchorMin", {0, 0}},
                                  {"anchorMax", {0, 0}},
                                  {"sizeDelta", {200, 200}},
                                  {"anchoredPosition", {150, 1500}}}},
                                {"components", {{{"type", "Image"}}, {{"type", "Button"}}}},
                                {"children", nlohmann::json::array()}});
    // The changed template has to be written before the hall is opened, because that is when it is
    // read.
    WriteAsset("UI/UI_Hall", tree.dump());
    ASSERT_NE(OpenHall(), nullptr);
    halvex_test::LogCapture log;
    ASSERT_TRUE(driver->Press("btn_Mystery"));
    auto lines = log.TakeTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "没有这个按钮逻辑:  btn_Mystery"), lines.end());
}

TEST_F(HallScreens, AdvertisementSkipOpensTheBoxAtTheNextStep) {
    MakeAdCenter();
    SeveCtrl::LastGetGiftTime() = At(12, 0, 0);
    now = At(12, 7, 0); // 3 minutes left: the skip is offered
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    ASSERT_TRUE(SkipOffered(*hall));
    // The advertisement loads over several frames, and a tap before it is ready would end in the
    // tip instead.
    ASSERT_TRUE(Until([&] { return hall->giftAd.isLoad; }));
    ASSERT_TRUE(driver->Press("btn_GiftAD"));
    EXPECT_EQ(main->CurrADType, GameMain::ADType::Award);
    ASSERT_TRUE(sdk->GetActiveAd());
    ASSERT_TRUE(sdk->ReportWatchedToEnd());
    // The result of watching comes back later and not within the report call, so frames run until
    // the controller has left the advertisement state.
    ASSERT_TRUE(Until([&] { return main->CurrADType == GameMain::ADType::None; }));
    EXPECT_EQ(main->AwardADNum, 1);
    EXPECT_EQ(hall->second, 1) << "the count-down ends at its next step";
    // Leaving 1 and not 0 lets the ordinary count-down step make the box ready, so there is one
    // path to that state, with or without an advertisement.
    Seconds(1.25);
    EXPECT_LE(hall->second, 0);
    EXPECT_TRUE(GiftClickable(*hall));
    EXPECT_FALSE(hall->DaoJiShiAD->activeSelf());
    (void)driver->Press("btn_LiWu"); // opening restarts the wait: the button goes unclickable
    EXPECT_NE(Award(), nullptr);
}

TEST_F(HallScreens, AdvertisementNotLoadedShowsTheTipAndTriesAgain) {
    SeveCtrl::LastGetGiftTime() = At(12, 0, 0);
    now = At(12, 7, 0);
    UI_Hall* hall = OpenHall(); // no ad center: nothing loads
    ASSERT_NE(hall, nullptr);
    ASSERT_TRUE(driver->Press("btn_GiftAD"));
    EXPECT_TRUE(driver->IsOpen("UI/UI_Tip"));
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    // 180 s were left on opening. A value above 60 shows that the refused skip did not shorten the
    // wait to its last second.
    EXPECT_GT(hall->second, 60) << "no skip without an advertisement";
}

} // namespace

TEST_F(HallScreens, GrowingNumbersFitTheirBoxesAtTheirLongestInBothLanguages) {
    // 2147483647 has ten digits, the longest text a positive 32-bit number can give.
    const std::string most = std::to_string(INT32_MAX);
    for (Language language : {Language::Chinese, Language::English}) {
        LanguageCtrl::Run().CurrLanguage = language;
        // Texts and boxes are set up for a language on opening, so the hall is closed and opened
        // anew after the switch.
        mgr->CloseAll(true);
        Frames(1, 0.02);
        UI_Hall* hall = OpenHall();
        ASSERT_NE(hall, nullptr);
        SCOPED_TRACE(static_cast<int>(language));
        EXPECT_TRUE(halvex_test::FitsItsBox(hall->Gold.Get(), most));
        EXPECT_TRUE(halvex_test::FitsItsBox(hall->Grade.Get(), most));
        EXPECT_TRUE(halvex_test::FitsItsBox(hall->MaxGrade.Get(), most));
        EXPECT_TRUE(halvex_test::FitsItsBox(hall->TaskNum.Get(), "99999/99999"));
    }
}

TEST_F(HallScreens, FirstVisitHintIsDrawnOverTheHall) {
    // Drawn as a player sees it; HALVEX_SHOT_DIR keeps the pictures for a look.
    std::string error;
    auto graphics = engine::Graphics::CreateHeadless(1080, 1920, error);
    ASSERT_TRUE(graphics) << error;
    // The renderer is added before the hall opens and draws into the headless surface made above,
    // which has the 1080 by 1920 size the pixel position below assumes.
    auto* render = scene.AddService(std::make_unique<engine::RenderSystem>(scene, *graphics));
    engine::CanvasSystem::Of(scene);
    LanguageCtrl::Run().CurrLanguage = Language::English;
    SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 0);
    UI_Hall* hall = OpenHall();
    ASSERT_NE(hall, nullptr);
    const char* dir = std::getenv("HALVEX_SHOT_DIR");
    // The green "Next" button of the callout above the Play button, in screen pixels (top left).
    const auto nextIsLit = [&](const char* shot) {
        // A few frames let the hint take its place before the picture is drawn and read back.
        Frames(3);
        render->Render();
        std::vector<std::uint32_t> argb;
        EXPECT_TRUE(graphics->ReadFrame(argb));
        if (dir) {
            EXPECT_TRUE(graphics->SaveScreenshot(std::filesystem::path(dir) / shot, error)) << error;
        }
        // Row 1352 from the top, 568 pixels above the bottom edge, in the middle column. Rows are
        // 1080 pixels long, so the index is 1352 * 1080 + 540 = 1460700. An empty read-back counts
        // as dark.
        const std::uint32_t p = argb.empty() ? 0 : argb.at(static_cast<std::size_t>(1920 - 568) * 1080 + 540);
        // The green part sits in bits 8 to 15 of an ARGB pixel.
        return ((p >> 8) & 255u) > 150u;
    };
    EXPECT_TRUE(nextIsLit("hall-teach-en-step0.png"));
    (void)driver->Press("Next");
    EXPECT_FALSE(nextIsLit("hall-teach-en-step1.png")) << "the second hint stands elsewhere";
}
