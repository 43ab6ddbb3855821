// A returning player's session through the screens, as taps on them: the hall, the mode pop-up,
// an endless run ended by its count-down, the continue bought with a rewarded advertisement, the
// settlement and the best grade reaching the server's ranking, the way back to the hall where the
// task bar pays the task the run completed, and the gift box with its advertisement skip.

#include "GameApp.h"
#include "ScreenScenario.h"
#include "game/ads/view/FullScreenAdView.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/net/RankConnect.h"
#include "game/screens/UI_Award.h"
#include "game/screens/UI_Hall.h"
#include "game/screens/UI_Play.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/AutoDriver.h"

#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace halvex_test {
namespace {

class HallEndless : public ScreenScenario {
protected:
    UI_Hall* Hall() { return Find<UI_Hall>(); }
    UI_Play* Play() { return Find<UI_Play>(); }
};

TEST_F(HallEndless, TheHallLeadsToAnEndlessRunThatContinuesOnceSettlesAndPaysItsTask) {
    Launch launch = Session();
    launch.saved = {{GameInfo::Gold, 1234}, {GameInfo::MaxGrade, 5}, {GameInfo::Country, 7}};
    launch.savedText = {{GameInfoStr::MyNickName, "Tester"}};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(30));

    // The hall shows what the player owns.
    UI_Hall* hall = Hall();
    EXPECT_EQ(TextOf(hall->Gold), "1234");
    EXPECT_EQ(TextOf(hall->Grade), "0");
    EXPECT_EQ(TextOf(hall->MaxGrade), "5");
    EXPECT_EQ(TextOf(hall->Nick), "Tester");
    ASSERT_TRUE(hall->MyCountry && hall->MyCountry->sprite());
    EXPECT_EQ(TaskCtrl::Run().CurrTask.TaskType, TaskType::Run) << "the first task: drive 300 m in one run";
    Shot("hall");

    // "btn_Level" opens the mode pop-up over the hall; "btn_Chall" starts the endless run.
    ASSERT_TRUE(Screens().Press("btn_Level"));
    ASSERT_TRUE(Frames(40));
    EXPECT_TRUE(Screens().IsOpen("UI/UI_Select"));
    EXPECT_TRUE(Screens().IsOpen("UI/UI_Hall"));
    Shot("mode-popup");
    ASSERT_TRUE(Screens().Press("btn_Chall"));
    ASSERT_TRUE(RunUntil([&] { return Play() != nullptr && Hall() == nullptr; }, 60));
    EXPECT_EQ(Probe().Count(EventKey::GAMESTAR), 1);
    EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Endless);
    ASSERT_TRUE(Frames(2));
    EXPECT_FALSE(Screens().IsOpen("UI/UI_Select"));
    UI_Play* play = Play();
    const float startTime = Main().GameSetting->StartTime;
    EXPECT_EQ(TextOf(play->Gold), "1234");

    // The first endless run ever opens with its tutorial, the game paused until it is read.
    EXPECT_TRUE(Shown(play->Teach));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    int pages = 0;
    for (; pages < 8 && Screens().ScreenWith("Next"); ++pages) {
        ASSERT_TRUE(Screens().Press("Next"));
        ASSERT_TRUE(Frames(2));
    }
    EXPECT_GE(pages, 1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsEndlessToo], 1);

    // The driver scores a little, then lets go; the parked car waits for the count-down to run
    // out (a driven car keeps picking up extra time): its warning phase first, then "00:00:00"
    // and the game over.
    const auto carX = [&] {
        engine::GameObject* car = Main().CurrPlayer.Get();
        return car ? car->transform().Position().x : 0.0f;
    };
    const float taskDistance = static_cast<float>(TaskCtrl::Run().CurrTask.TaskNum);
    ASSERT_TRUE(RunUntil([&] { return Main().CurrGrade >= 3 && carX() > taskDistance + 20; },
                         static_cast<int>(25 / kFrameSeconds)))
        << "grade " << Main().CurrGrade << " at " << carX();
    Run().driver.reset();
    ASSERT_TRUE(RunUntil([&] { return play->downTime <= Main().GameSetting->HourglassTime - 1; },
                         static_cast<int>(3 * startTime / kFrameSeconds)))
        << "left " << play->downTime << " state " << static_cast<int>(Main().CurrState) << " scale "
        << engine::Time::TimeScale() << " events " << ::testing::PrintToString(Probe().Names());
    EXPECT_EQ(Probe().Count(EventKey::GAMEOVER), 0) << "the car crashed before the count-down ended";
    Shot("endless-warning");
    ASSERT_TRUE(RunUntilEvent(EventKey::GAMEOVER, 400));
    EXPECT_EQ(TextOf(play->DownTime), "00:00:00");
    EXPECT_TRUE(Shown(play->Over));
    EXPECT_TRUE(Shown(play->Keep)) << "the continue offer";
    EXPECT_FALSE(Shown(play->Back));
    const std::int32_t firstGrade = Main().CurrGrade;
    EXPECT_GT(firstGrade, 0);

    // "btn_Keep" plays the rewarded video; watched, the run continues with its score.
    ASSERT_TRUE(WaitFor([&] { return play->Ad().isLoad; }, 10.0)) << "rule 0 never loaded";
    Shot("endless-continue-offer");
    ASSERT_TRUE(Screens().Press("btn_Keep"));
    WatchRewardedVideo();
    ASSERT_TRUE(WaitFor([&] { return Probe().Count(EventKey::REVIVE) == 1; }, 10.0))
        << "ad type " << static_cast<int>(Main().CurrADType) << " paid " << Main().AwardADNum << " offer "
        << play->isKeep << " loaded " << play->Ad().isLoad << " back " << Shown(play->Back);
    ASSERT_TRUE(Frames(5));
    EXPECT_TRUE(Main().IsKeep);
    EXPECT_EQ(Main().AwardADNum, 1);
    EXPECT_FALSE(Shown(play->Over));
    EXPECT_GT(play->downTime, startTime - 1);
    EXPECT_GE(Main().CurrGrade, firstGrade) << "the score is kept";

    // The first reward paid since launch is followed by the second advertisement (rule 1).
    WatchRewardedVideo();
    ASSERT_TRUE(Frames(5));

    // The second game over goes straight to the settlement.
    ASSERT_TRUE(RunUntilEvent(EventKey::GAMEOVER, static_cast<int>(startTime / kFrameSeconds) + 200, 2));
    ASSERT_TRUE(Frames(40));
    EXPECT_TRUE(Shown(play->Back));
    EXPECT_FALSE(Shown(play->Keep));
    const std::int32_t grade = Main().CurrGrade;
    const auto earned =
        static_cast<std::int32_t>(static_cast<float>(grade) / Main().GameSetting->GradeToGold);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 1234 + earned);
    EXPECT_EQ(TextOf(play->Gold), std::to_string(1234 + earned));
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::MaxGrade], grade);
    Shot("endless-settlement");

    // The new best reached the server: its score ranking lists the player with it.
    std::optional<float> ranked;
    Main().RankConnect->afterGetResult += [&](const RankConnect::GameRankList& list) {
        if (list.RankType == static_cast<std::int32_t>(RankType::Score)) {
            ranked = list.UserNum;
        }
    };
    Main().RankConnect->SendQuest(RankType::Score);
    ASSERT_TRUE(WaitFor([&] { return ranked.has_value(); }, 10.0)) << "no ranking from the server";
    EXPECT_EQ(static_cast<std::int32_t>(std::lround(*ranked)), grade);

    // "btn_Back" returns to the hall, whose task bar pays the drive the run completed.
    const std::int32_t goldBefore = SeveCtrl::PlayerInfo()[GameInfo::Gold];
    const std::int32_t reward = TaskCtrl::Run().CurrTask.TaskAward;
    ASSERT_TRUE(Screens().Press("btn_Back"));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr && Play() == nullptr; }, 30));
    hall = Hall();
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(TextOf(hall->Grade), std::to_string(grade));
    EXPECT_EQ(TextOf(hall->MaxGrade), std::to_string(grade));
    ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Award"); }, 400)) << "no task reward";
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], goldBefore + reward);
    EXPECT_EQ(TaskCtrl::Run().CurrTask.TaskID, 1) << "the next task shows";
    ASSERT_TRUE(Frames(60));
    DismissAnyAd();
    Shot("award-task");
    ASSERT_TRUE(Screens().Press("btn_MaskBg"));
    ASSERT_TRUE(RunUntil([&] { return !Screens().IsOpen("UI/UI_Award"); }, 100));
    ASSERT_TRUE(Frames(80)); // the gold flies to its counter
    EXPECT_EQ(TextOf(hall->Gold), std::to_string(goldBefore + reward));
}

TEST_F(HallEndless, TheHallAndItsModePopUpInEnglish) {
    Launch launch = Session("English");
    launch.autopilot = false;
    launch.saved = {{GameInfo::Gold, 1234}, {GameInfo::MaxGrade, 4321}};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(30));
    EXPECT_EQ(TextOf(Hall()->TaskContent), "Drive 300 m in one endless run");
    Shot("hall");
    ASSERT_TRUE(Screens().Press("btn_Level"));
    ASSERT_TRUE(Frames(40));
    EXPECT_TRUE(Screens().IsOpen("UI/UI_Select"));
    Shot("mode-popup");
}

/// Seconds left on the gift box's clock, saved as the game saves it when it quits.
std::string GiftWait(double seconds) {
    return std::to_string(engine::TimeSpan::FromSeconds(seconds).ticks);
}

TEST_F(HallEndless, TheGiftBoxOpensWhenItsTimeIsUpAndPaysThroughTheAwardPopUp) {
    Launch launch = Session();
    launch.autopilot = false;
    launch.saved = {{GameInfo::Gold, 0}};
    launch.savedText = {{GameInfoStr::LastGiftTime, GiftWait(3)}};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(2));
    UI_Hall* hall = Hall();
    EXPECT_GT(hall->second, 0);
    EXPECT_EQ(TextOf(hall->DaoJiShi).substr(0, 4), "00:0");
    ASSERT_TRUE(Screens().Press("btn_LiWu") == false || !Screens().IsOpen("UI/UI_Award"));
    ASSERT_TRUE(Frames(10));
    EXPECT_FALSE(Screens().IsOpen("UI/UI_Award")) << "the box is still counting";

    ASSERT_TRUE(RunUntil([&] { return hall->second <= 0; }, static_cast<int>(5 / kFrameSeconds)));
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Screens().Press("btn_LiWu"));
    ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Award"); }, 10));
    EXPECT_EQ(UI_Award::Run().AwardLogoType, 0);
    const TaskAward kind = UI_Award::Run().Task;
    const std::int32_t value = UI_Award::Run().NumOrID;
    if (kind == TaskAward::Gold) {
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], value);
    } else if (kind == TaskAward::Car) {
        EXPECT_TRUE(SeveCtrl::PlayerCar()[static_cast<std::size_t>(value)]);
    } else {
        EXPECT_TRUE(SeveCtrl::Theme()[static_cast<std::size_t>(value)]);
    }
    {
        // On disk at once, as a kill right now would leave it: the next start waits the full time.
        auto onDisk = engine::SettingsStore::Open((DataDir() / "settings.db").string());
        const auto left = engine::ParseTicks(onDisk->GetString("LastGiftTime", ""));
        ASSERT_TRUE(left.has_value());
        EXPECT_GT(engine::TimeSpan::FromTicks(*left).TotalMinutes(), Main().GameSetting->GiftTime - 1.0);
    }
    ASSERT_TRUE(Frames(60));
    Shot("award-gift");
    // The box counts down again from the full wait.
    EXPECT_GT(hall->second, (Main().GameSetting->GiftTime - 1) * 60);
}

TEST_F(HallEndless, TheGiftBoxsAdvertisementSkipOpensItInTheLastMinutes) {
    Launch launch = Session();
    launch.autopilot = false;
    const auto& setting = [&]() -> std::uint16_t { return 0; };
    (void)setting;
    // Twenty minutes left: inside the last GetGiftTime minutes, so the skip is offered.
    launch.savedText = {{GameInfoStr::LastGiftTime, GiftWait(20 * 60)}};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(2));
    UI_Hall* hall = Hall();
    ASSERT_LT(20, Main().GameSetting->GetGiftTime) << "the shipped tuning offers the skip at 20 minutes";
    EXPECT_TRUE(Shown(hall->AD));
    ASSERT_TRUE(WaitFor([&] { return hall->giftAd.isLoad; }, 10.0)) << "rule 0 never loaded";
    ASSERT_TRUE(Screens().Press("btn_GiftAD"));
    WatchRewardedVideo();
    ASSERT_TRUE(RunUntil([&] { return hall->second <= 0; }, static_cast<int>(3 / kFrameSeconds)));
    EXPECT_EQ(Main().AwardADNum, 1);
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Screens().Press("btn_LiWu"));
    ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Award"); }, 10));
}

} // namespace
} // namespace halvex_test
