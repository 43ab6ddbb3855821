// The racing mode through its screens, played by two players of one game server: player one
// finishes a race from the racing selection and uploads it; player two, a new player, gets that
// run as the ghost of the race and drives against it, ahead and behind as the distance labels
// say; finishing and crashing show their panels; without keys a race does not start.

#include "GameApp.h"
#include "TwoPlayerScenario.h"
#include "game/base/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/RacingRules.h"
#include "game/screens/SelectRacing.h"
#include "game/screens/UI_ADSTip.h"
#include "game/screens/UI_Level.h"
#include "game/screens/UI_LevelRank.h"
#include "game/screens/UI_RacPlay.h"
#include "game/screens/UI_Racing.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/AutoDriver.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RecordCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"
#include "engine/ui/UIDriver.h"

#include <algorithm>
#include <filesystem>

namespace halvex_test {
namespace {

class RacingMode : public TwoPlayerScenario, public ::testing::WithParamInterface<const char*> {
protected:
    UI_Racing* Selection() { return Find<UI_Racing>(); }
    UI_RacPlay* RacPlay() { return Find<UI_RacPlay>(); }
    std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }

    /// The race button of chapter `units`, race `level` on the selection's pages.
    SelectRacing* RaceButton(std::int32_t units, int level) {
        for (SelectRacing* b : App().scene().FindObjectsOfType<SelectRacing>()) {
            if (b->units == units && b->level == level && !b->gameObject().IsDestroying()) {
                return b;
            }
        }
        return nullptr;
    }
    /// Taps the start button of the face a race button shows.
    bool TapRace(SelectRacing& button) {
        engine::GameObject* face = Shown(button.Pass) ? button.Pass.Get() : button.NoPass.Get();
        return face && engine::UIDriver(App().scene()).Press("btn_Race", face);
    }
    /// Reads the tutorial pages showing (hall, level or race), each by its button.
    void ReadPages() {
        for (int page = 0; page < 6 && Screens().ScreenWith("Next"); ++page) {
            ASSERT_TRUE(Screens().Press("Next"));
            ASSERT_TRUE(Frames(2));
        }
    }
    /// From the hall: the mode pop-up's racing card, then the selection's opening slide.
    void OpenRacing() {
        ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Hall"); }, 30));
        ASSERT_TRUE(Frames(5));
        ReadPages();
        ASSERT_TRUE(Screens().Press("btn_Level"));
        ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Select"); }, 10));
        ASSERT_TRUE(Frames(30));
        ASSERT_TRUE(Screens().Press("btn_Rac"));
        ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr; }, 10));
        ASSERT_TRUE(Frames(40));
        EXPECT_FALSE(Screens().IsOpen("UI/UI_Hall")) << "the hall closes behind the racing selection";
    }
    /// Starts race `level` of chapter 0 from the selection and reads the first race's tutorial.
    void StartRace(int level) {
        SelectRacing* button = RaceButton(0, level);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(TapRace(*button));
        ASSERT_TRUE(RunUntil([&] { return RacPlay() != nullptr; }, 10));
        ASSERT_TRUE(Frames(3));
        EXPECT_FALSE(Screens().IsOpen("UI/UI_Racing"));
        EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Racing);
        if (engine::Time::TimeScale() == 0) {
            Shot("race-tutorial");
        }
        ReadPages();
        ASSERT_EQ(engine::Time::TimeScale(), 1) << "the race runs after the tutorial";
    }
    /// Lets the automatic driver drive (or takes it away, so the car stands).
    void Drive(bool on) {
        if (!on) {
            Run().driver.reset();
        } else if (!Run().driver) {
            Run().driver = std::make_unique<AutoDriver>();
            Run().driver->Attach(App().loop(), false);
        }
    }
    void DriveToTheFinish() {
        Drive(true);
        const int before = Probe().Count(EventKey::SUCCESS);
        const int crashes = Probe().Count(EventKey::GAMEOVER);
        const std::int64_t start = engine::Time::FrameCount();
        ASSERT_TRUE(RunUntil(
            [&] {
                return Probe().Count(EventKey::SUCCESS) > before ||
                       Probe().Count(EventKey::GAMEOVER) > crashes;
            },
            6000));
        ASSERT_EQ(Probe().Count(EventKey::GAMEOVER), crashes)
            << "the car crashed at x " << (Main().CurrPlayer ? CarX() : -1.0f) << " after "
            << (engine::Time::FrameCount() - start) << " frames";
        ASSERT_TRUE(Frames(30));
    }
    float CarX() { return Main().CurrPlayer->transform().Position().x; }
    float GhostX() { return Main().CurrGhostPlayer->transform().Position().x; }
    /// Watches "GRADEBACK" for the server's rank of the player.
    void WatchRank(std::int32_t& rank) {
        rank = -1;
        Probe().Watch([&rank](EventKey event, EventMessageArgs* a) {
            if (event == EventKey::GRADEBACK) {
                rank = *a->GetMessage<std::int32_t>("rank");
            }
        });
    }
    /// A new player leaves the first-launch tutorial level for the hall (level selection, back).
    void LeaveTheFirstLevel() {
        ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_LevelPlay"); }, 30));
        ASSERT_TRUE(Frames(5));
        // The tutorial's page covers the screen until it is read.
        ReadPages();
        ASSERT_TRUE(Screens().Press("btn_Pause"));
        ASSERT_TRUE(Frames(2));
        ASSERT_TRUE(Screens().Press("btn_GoBack"));
        ASSERT_TRUE(RunUntil([&] { return Find<UI_Level>() != nullptr; }, 10));
        ASSERT_TRUE(Frames(40));
        ASSERT_TRUE(Screens().Press("btn_LevelReturn"));
        ASSERT_TRUE(RunUntil([&] { return Find<UI_Level>() == nullptr; }, 60)) << "the selection slides out";
    }
};

TEST_P(RacingMode, OnePlayersFinishedRaceIsTheGhostTheOtherRacesAheadAndBehind) {
    const std::string language = GetParam();
    // Player one: a returning player's first race.
    ASSERT_TRUE(StartAs(Player::One, Session(language)));
    OpenRacing();
    EXPECT_TRUE(Shown(RaceButton(0, 0)->NoPass));
    const std::int32_t keys = Keys();
    StartRace(0);
    EXPECT_EQ(Keys(), keys - 1) << "a race costs a key";
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsRacingToo], 1) << "the tutorial shows once";
    UI_RacPlay* race = RacPlay();
    EXPECT_EQ(Main().CurrGhostPlayer.Get(), nullptr) << "nobody has raced here yet";
    // Player one waits at the start for a moment: the ghost it leaves starts late.
    Drive(false);
    ASSERT_TRUE(Frames(100));
    std::int32_t rank = -1;
    WatchRank(rank);
    DriveToTheFinish();
    ASSERT_TRUE(Shown(race->Win));
    EXPECT_FALSE(Shown(race->Lose));
    EXPECT_TRUE(Shown(race->Next)) << "race 1 of 6 has a next race";
    EXPECT_TRUE(Shown(race->Return));
    const SeveCtrl::MyRacingData& record = SeveCtrl::RacingRecord()[0][0];
    EXPECT_TRUE(record.Pass);
    const std::int64_t time1 = record.Time;
    EXPECT_GT(time1, 200) << "the race took its time, the wait at the start included";
    EXPECT_EQ(TextOf(race->WinTime), RacingRules::TimeText(time1));
    EXPECT_EQ(TextOf(race->TimeClock), RacingRules::TimeText(time1)) << "the clock stops at the finish";
    // The best run is kept as it stood at the finish (the car drives on and goes on sampling).
    const LocalSeve mine = RecordCtrl::GetRecord(RecordType::MyMax, 0, 0);
    ASSERT_TRUE(mine.af);
    const auto now = GameMain::GetArray(PlayerCtrl::Run().CarRecord);
    ASSERT_LE(mine.af->size(), now.size());
    EXPECT_GT(mine.af->size(), 50u);
    EXPECT_TRUE(std::equal(mine.af->begin(), mine.af->end(), now.begin())) << "the best run is kept";
    ASSERT_TRUE(WaitFor([&] { return rank >= 0; }, 10.0)) << "no standing from the server";
    EXPECT_EQ(rank, 1);
    Shot("racing-win");

    ASSERT_TRUE(Screens().Press("btn_Back"));
    ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr; }, 10));
    ASSERT_TRUE(Frames(40));
    SelectRacing* done = RaceButton(0, 0);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(Shown(done->Pass));
    EXPECT_FALSE(Shown(done->NoPass));
    EXPECT_EQ(TextOf(done->TimeT), RacingRules::TimeText(time1));
    EXPECT_EQ(TextOf(done->RankT), "1");
    EXPECT_TRUE(Shown(RaceButton(0, 1)->NoPass)) << "race 2 is still to run";
    EXPECT_EQ(Main().CurrPlayer.Get(), nullptr) << "leaving removes the car";
    Shot("racing-selection");
    Probe().Watch({});
    Stop();

    // Player two: a new player; the hall's first visit downloads the first chapter's ghosts.
    Launch fresh = Session(language);
    fresh.returningPlayer = false;
    ASSERT_TRUE(StartAs(Player::Two, fresh));
    LeaveTheFirstLevel();
    const auto target = DataDir() / "TargetRecord" / "0_0.dat";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(target); }, 10.0)) << "no ghost downloaded";
    OpenRacing();
    StartRace(0);
    race = RacPlay();
    ASSERT_NE(Main().CurrGhostPlayer.Get(), nullptr) << "player one's run is the ghost";
    EXPECT_EQ(GhostPlayerCtrl::Run().Record, GameMain::GetRecord(*mine.af));

    // Player two drives at once: ahead of the ghost, which still waits at the start.
    Drive(true);
    ASSERT_TRUE(RunUntil([&] { return CarX() - GhostX() > 3; }, 300)) << "never ahead of the ghost";
    EXPECT_TRUE(Shown(race->ZuoTu));
    EXPECT_FALSE(Shown(race->YuoTu));
    EXPECT_EQ(TextOf(race->Zuo), RacingRules::DistanceText(CarX() - GhostX()));
    EXPECT_EQ(TextOf(race->You), "");
    Shot("race-ghost-behind");

    // A restart from the pause panel, then standing still: the ghost drives away ahead.
    const std::int32_t before = Keys();
    ASSERT_TRUE(Screens().Press("btn_Pause"));
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    Drive(false);
    ASSERT_TRUE(Screens().Press("btn_Reset"));
    EXPECT_EQ(Keys(), before - 1);
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    ASSERT_NE(Main().CurrGhostPlayer.Get(), nullptr) << "the ghost starts again with the race";
    ASSERT_TRUE(Frames(2));
    const float ghostStart = GhostX();
    ASSERT_TRUE(RunUntil([&] { return GhostX() - CarX() > 5; }, 600)) << "the ghost never drove away";
    EXPECT_GT(GhostX(), ghostStart + 5) << "the ghost moves";
    EXPECT_TRUE(Shown(race->YuoTu));
    EXPECT_FALSE(Shown(race->ZuoTu));
    EXPECT_EQ(TextOf(race->You), RacingRules::DistanceText(GhostX() - CarX()));
    EXPECT_EQ(TextOf(race->Zuo), "");
    Shot("race-ghost-ahead");

    WatchRank(rank);
    DriveToTheFinish();
    ASSERT_TRUE(Shown(race->Win));
    const std::int64_t time2 = SeveCtrl::RacingRecord()[0][0].Time;
    ASSERT_TRUE(WaitFor([&] { return rank >= 0; }, 10.0)) << "no standing from the server";
    EXPECT_EQ(rank, time2 < time1 ? 1 : 2) << time2 << " against player one's " << time1;

    // A retry from the win panel, crashed: the lose panel.
    ASSERT_TRUE(Screens().Press("btn_Again"));
    ASSERT_TRUE(Frames(20));
    EXPECT_FALSE(Shown(race->Win));
    CrashTheCar();
    EXPECT_TRUE(Shown(race->Lose));
    EXPECT_FALSE(Shown(race->Win));
    Shot("race-lose");
    ASSERT_TRUE(Screens().Press("btn_Back"));
    ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr; }, 10));
    ASSERT_TRUE(Frames(40));

    // The finished race's ranking button: both players in the race's level ranking.
    SelectRacing* raced = RaceButton(0, 0);
    ASSERT_NE(raced, nullptr);
    ASSERT_TRUE(Shown(raced->Pass));
    ASSERT_TRUE(engine::UIDriver(App().scene()).Press("btn_RaceRank", &raced->gameObject()));
    UI_LevelRank* ranking = nullptr;
    const auto loaded = [&] { return (ranking = Find<UI_LevelRank>()) && ranking->Loaded(); };
    // The panel opens over frames, the server answers in real time: both may take a while on a
    // big picture.
    ASSERT_TRUE(RunUntil(loaded, 120) || WaitFor(loaded, 30.0)) << "the race's ranking never arrived";
    EXPECT_EQ(ranking->ShownRows().size(), 2u);
    ASSERT_TRUE(RunUntil([&] { return Selection() == nullptr; }, 60)) << "the selection closes behind it";
    ASSERT_TRUE(Frames(30));
    ASSERT_TRUE(Screens().Press("btn_Return"));
    ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr && Find<UI_LevelRank>() == nullptr; }, 60));
    Probe().Watch({});
}

TEST_P(RacingMode, WithoutKeysTheKeyPromptOpensAndNothingIsSpent) {
    Launch broke = As(Player::One, Session(GetParam()));
    // No keys, and the key clock just started: none comes back while the test runs.
    broke.saved = {{GameInfo::TheKey, 0}};
    broke.savedText = {{GameInfoStr::LastKeyTime, std::to_string(engine::DateTime::Now().ticks)}};
    ASSERT_TRUE(Start(broke));
    OpenRacing();
    // A finished race reads its best time: 1 minute 5.5 seconds.
    SeveCtrl::RacingRecord()[0][1] = {true, 3, 6550, 0};
    SelectRacing* button = RaceButton(0, 1);
    ASSERT_NE(button, nullptr);
    button->Init(0, 1);
    EXPECT_EQ(TextOf(button->TimeT), "01:05.50");
    EXPECT_EQ(TextOf(button->RankT), "3");
    Probe().Clear();
    ASSERT_TRUE(TapRace(*button));
    ASSERT_TRUE(Frames(10));
    EXPECT_TRUE(Screens().IsOpen("UI/UI_ADSTip")) << "the key prompt opens";
    EXPECT_EQ(Keys(), 0);
    EXPECT_EQ(Probe().Count(EventKey::GAMESTAR), 0) << "no race starts";
    EXPECT_NE(Selection(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, RacingMode, ::testing::Values("Chinese", "English"));

} // namespace
} // namespace halvex_test
