// Pictures of the three kinds of run as a player sees them, for people to look at: written only
// when HALVEX_SCREENSHOT_DIR names a folder (skipped otherwise, so the suite stays fast).

#include "GameScenario.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordType.h"

#include "engine/platform/App.h"
#include "engine/render/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace halvex_test {
namespace {

class Screenshots : public GameScenario {
protected:
    void SetUp() override {
        const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR");
        if (!dir || !*dir) {
            GTEST_SKIP() << "set HALVEX_SCREENSHOT_DIR to write the pictures";
        }
        m_out = dir;
        std::filesystem::create_directories(m_out);
        GameScenario::SetUp();
    }

    Launch Phone() const {
        Launch launch;
        launch.autopilot = true;
        launch.drawWorld = true;
        launch.width = 540;
        launch.height = 960;
        return launch;
    }

    void Shot(const std::string& name) {
        std::string error;
        EXPECT_TRUE(App().graphics().SaveScreenshot(m_out / (name + ".png"), error)) << error;
    }

    std::filesystem::path m_out;
};

TEST_F(Screenshots, EndlessLevelAndRace) {
    ASSERT_TRUE(Start(Phone()));
    ASSERT_TRUE(Frames(2));
    PostRun("GAMESTAR", GameMain::GameMode::Endless);
    ASSERT_TRUE(Frames(900));
    Shot("endless");

    PostRun("GAMESTAR", GameMain::GameMode::Level, 1, 2);
    ASSERT_TRUE(Frames(420));
    Shot("level");

    // A first race with another car leaves a run the second race meets as its ghost.
    SeveCtrl::SeveInfo(GameInfo::LastCar, 3);
    PostRun("GAMESTAR", GameMain::GameMode::Racing, 0, 1);
    ASSERT_TRUE(RunUntilEvent("SUCCESS", 6000));
    ASSERT_TRUE(
        RecordCtrl::SeveRecord(RecordType::Target, 0, 1, 3, GameMain::GetArray(PlayerCtrl::CarRecord)));
    SeveCtrl::SeveInfo(GameInfo::LastCar, 0);
    PostRun("GAMESTAR", GameMain::GameMode::Racing, 0, 1);
    ASSERT_NE(Main().CurrGhostPlayer.Get(), nullptr);
    ASSERT_TRUE(Frames(480));
    Shot("race");
}

} // namespace
} // namespace halvex_test
