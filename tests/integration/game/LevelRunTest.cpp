// A level run driven by the automatic driver through the touch input a player has: the level's
// pieces are laid, stars light up on the way and the finish line ends the run as a success.

#include "GameApp.h"
#include "GameScenario.h"
#include "game/data/SeveCtrl.h"
#include "game/world/AutoDriver.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/PropCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/App.h"

#include <algorithm>

namespace halvex_test {
namespace {

using LevelRun = GameScenario;

// Level 0_3: stars and the finish, no tutorial step on the way.
TEST_F(LevelRun, TheAutomaticDriverCollectsStarsAndPassesTheFinish) {
    Launch launch;
    launch.autopilot = true;
    launch.drawWorld = true; // one whole run drawn as a player sees it
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Frames(2));

    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Level, 0, 3);
    EXPECT_EQ(Main().MapPath, "AllMaps/Level/Units0/Level3/Map{0}");
    EXPECT_EQ(LevelMapCtrl::Run().LevelMaps.size(),
              static_cast<std::size_t>(Main().LevelSetting->Units[0].Levels[3].MapNum));
    EXPECT_EQ(LevelMapCtrl::Run().PlayerStartPosY, Main().LevelSetting->Units[0].Levels[3].StarPosY);
    int starProps = 0;
    for (const PropCtrl* prop : App().scene().FindObjectsOfType<PropCtrl>()) {
        starProps += prop->Type == PropCtrl::PropType::Star ? 1 : 0;
    }
    ASSERT_GT(starProps, 0);
    engine::GameObject* car = Main().CurrPlayer.Get();
    ASSERT_NE(car, nullptr);
    auto* body = car->GetComponent<engine::Rigidbody2D>();

    ASSERT_TRUE(RunUntilEvent(EventKey::SUCCESS, 3000))
        << "the car stopped at x " << (Main().CurrPlayer ? body->position().x : 0.0f) << " after "
        << Probe().Count(EventKey::LIGHTSTAR) << " stars, " << Probe().Count(EventKey::GAMEOVER)
        << " crashes";
    EXPECT_EQ(Probe().Count(EventKey::GAMEOVER), 0);
    EXPECT_EQ(Probe().Count(EventKey::TEACHING), 0);
    EXPECT_GE(Probe().Count(EventKey::LIGHTSTAR), 1);
    EXPECT_LE(Probe().Count(EventKey::LIGHTSTAR), starProps) << "each star lights once";
    const std::vector<std::string> names = Probe().Names();
    const auto success = std::find(names.begin(), names.end(), "SUCCESS");
    EXPECT_EQ(*(success - 1), "INITROTATE") << "the finish drops unbanked turns first";
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Stop);
    EXPECT_GT(Run().driver->landings(), 0);

    // The finished car stays on the track with its finish effect; the line fires only once.
    ASSERT_TRUE(Frames(60));
    ASSERT_EQ(Main().CurrPlayer.Get(), car);
    EXPECT_TRUE(car->GetComponent<PlayerCtrl>()->PPS && car->GetComponent<PlayerCtrl>()->PPS->activeSelf());
    EXPECT_EQ(Probe().Count(EventKey::SUCCESS), 1);
    EXPECT_EQ(Main().CurrUnits, 0);
    EXPECT_EQ(Main().CurrLevel, 3);
}

// A new player's first start drops into level 0_0, whose tutorial pages pause the game until
// they are tapped through.
TEST_F(LevelRun, TheAutomaticDriverReadsTheFirstLevelsTutorialAndPassesIt) {
    Launch launch;
    launch.returningPlayer = false;
    launch.autopilot = true;
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntilEvent(EventKey::SUCCESS, 3000))
        << Probe().Count(EventKey::TEACHING) << " tutorial steps, " << Run().driver->pagesRead()
        << " pages read";
    EXPECT_GT(Run().driver->pagesRead(), 0);
    EXPECT_EQ(Main().CurrUnits, 0);
    EXPECT_EQ(Main().CurrLevel, 0);
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass], "0_1");
}

} // namespace
} // namespace halvex_test
