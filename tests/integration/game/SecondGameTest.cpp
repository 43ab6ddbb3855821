// Two games one after the other in one process, each started as the program starts it: the second
// sees nothing the first kept outside its objects (the endless chain, a laid level, the recordings,
// the task of the run, the prize to show, the level buttons' guard, the save tables), and nothing
// is reset by hand in between.

#include "GameScenario.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/screens/SelectLevel.h"
#include "game/screens/UI_Award.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"

namespace halvex_test {
namespace {

using SecondGame = GameScenario;

/// What the run state holds that a fresh game starts without.
void ExpectFresh(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(MapCtrl::Run().CurrMaps.empty());
    EXPECT_TRUE(MapCtrl::Run().Maps.empty());
    EXPECT_FALSE(MapCtrl::Run().CurrMap);
    EXPECT_EQ(MapCtrl::Run().CurrDiff, 0);
    EXPECT_EQ(MapCtrl::Run().CurrInt, 0);
    EXPECT_EQ(MapCtrl::Run().Position, 0.0f);
    EXPECT_TRUE(LevelMapCtrl::Run().LevelMaps.empty());
    EXPECT_EQ(LevelMapCtrl::Run().Position, 0.0f);
    EXPECT_TRUE(RacingMapCtrl::Run().LevelMaps.empty());
    EXPECT_TRUE(PlayerCtrl::Run().CarRecord.empty());
    EXPECT_TRUE(GhostPlayerCtrl::Run().Record.empty());
    EXPECT_EQ(GhostPlayerCtrl::Run().startZPos, 0);
    EXPECT_EQ(TaskCtrl::Run().RotateOrFlyNum, 0);
    EXPECT_FALSE(TaskCtrl::CurrStageTaskIsOver());
    EXPECT_EQ(UI_Award::Run().Task, TaskAward::Gold);
    EXPECT_EQ(UI_Award::Run().NumOrID, 0);
    EXPECT_EQ(UI_Award::Run().AwardLogoType, 0);
    EXPECT_FALSE(SelectLevel::Run().isClick);
}

TEST_F(SecondGame, StartsFromAFreshRunStateWithoutAnyResetByHand) {
    Launch first;
    first.start = "endless";
    first.autopilot = true;
    ASSERT_TRUE(Start(first));
    ASSERT_TRUE(RunUntil([] { return MapCtrl::Run().CurrMaps.size() > 5; }, 200))
        << "the first game streams an endless chain";
    EventManager::PostEvent(EventKey::GAMEOVER);
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Level, 0, 1);
    ASSERT_TRUE(Frames(5));
    ASSERT_FALSE(LevelMapCtrl::Run().LevelMaps.empty()) << "the first game lays a level";
    // What a racing run, a task, a prize and a level tap leave behind.
    PlayerCtrl::Run().CarRecord.push_back({1, 2, 3});
    GhostPlayerCtrl::Run().Record.push_back({4, 5, 6});
    GhostPlayerCtrl::Run().startZPos = 10;
    TaskCtrl::Run().RotateOrFlyNum = 4;
    TaskCtrl::SetCurrStageTaskIsOver(true);
    UI_Award::CradeAwardUI(TaskAward::Car, 3, 2);
    SelectLevel::Run().isClick = true;
    SeveCtrl::SeveInfo(GameInfo::Gold, 777);
    ASSERT_TRUE(Frames(2));
    Stop();

    Launch second;
    second.dataSubdir = "another-player";
    ASSERT_TRUE(Start(second));
    ExpectFresh("as the second game starts");
    EXPECT_NE(SeveCtrl::PlayerInfo()[GameInfo::Gold], 777) << "the save tables are the new player's";
    ASSERT_TRUE(Frames(10));
    ExpectFresh("in the second game's hall");
}

} // namespace
} // namespace halvex_test
