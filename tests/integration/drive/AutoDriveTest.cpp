// Every shipped level and race, driven by the automatic driver with the free car through the
// touch a player has, in the headless game: each ends at its finish line without a crash. The
// list comes from the shipped tuning, so a level added there is driven here too. One test per
// run, each in a game of its own, so the runs spread over the cores.

#include "HeadlessGame.h"
#include "RunDrive.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/world/Teaching.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace halvex {
// A run's parameter prints as "level_0_3", "racing_1_2": CTest names each test after it.
void PrintTo(const RunId& id, std::ostream* os) {
    std::string name = id.Text();
    std::replace(name.begin(), name.end(), ' ', '_');
    *os << name;
}
} // namespace halvex

namespace {

using halvex::DriveResult;
using halvex::RunId;

/// The shipped levels, or races, as the tuning lists them (read before any game starts).
std::vector<RunId> Shipped(GameMain::GameMode mode) {
    std::vector<RunId> runs;
    if (mode == GameMain::GameMode::Racing) {
        if (auto racing = engine::Assets::Load<RacingSetting>("Setting/RacingSetting")) {
            runs = halvex::ShippedRaces(*racing);
        }
        engine::Assets::Release("Setting/RacingSetting");
    } else {
        if (auto levels = engine::Assets::Load<LevelSetting>("Setting/LevelSetting")) {
            runs = halvex::ShippedLevels(*levels);
        }
        engine::Assets::Release("Setting/LevelSetting");
    }
    return runs;
}

class AutoDrive : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        for (char& c : name) {
            c = c == '/' ? '-' : c;
        }
        m_dir = std::filesystem::temp_directory_path() /
                ("halvex-drive-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        halvex::HeadlessGame::Options options;
        options.dataDir = m_dir;
        ASSERT_TRUE(m_game.Start(options));
    }

    void TearDown() override {
        m_game.Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    /// The tutorial overlay the level play screen holds: a step panel over a mask for each
    /// tutorial prop, pausing the game until its close button is pressed.
    void AddTutorialOverlay(int steps) {
        engine::GameObject* root = engine::GameObject::Create("Teaching");
        auto child = [root](const std::string& name) {
            engine::GameObject* o = engine::GameObject::Create(name);
            o->transform().SetParent(&root->transform());
            o->SetActive(false);
            return engine::Ref<engine::GameObject>(o);
        };
        std::vector<engine::Ref<engine::GameObject>> panels;
        for (int i = 0; i <= steps; ++i) {
            panels.push_back(child("Teach" + std::to_string(i)));
        }
        auto* teaching = root->AddComponent<Teaching>();
        teaching->Mask = child("Mask");
        teaching->Teachs = std::move(panels);
        ASSERT_TRUE(m_game.Step()); // its first step: it listens from now on
    }

    /// Drives one run; a run that does not finish (or, with `stars`, that leaves a star
    /// untaken) fails naming the run. Returns its tutorial steps.
    int Drive(const RunId& id, int stars = 0) {
        const DriveResult r = halvex::DriveRun(m_game, id);
        EXPECT_TRUE(r.Finished()) << id.Text() << ": " << r.failure << " at x " << r.carX << " after "
                                  << r.seconds << " s";
        EXPECT_EQ(r.carId, 0) << id.Text() << ": the free car drives";
        EXPECT_EQ(r.pausesClosed, r.tutorialSteps)
            << id.Text() << ": each tutorial step pauses the game once and is closed";
        if (stars > 0) {
            EXPECT_EQ(r.stars, stars) << id.Text() << ": every star of the level is taken";
        }
        std::printf("%-11s %s in %6.2f s of game time, %d stars\n", id.Text().c_str(),
                    r.Finished() ? "finished" : "FAILED  ", r.seconds, r.stars);
        return r.tutorialSteps;
    }

    halvex::HeadlessGame m_game;
    std::filesystem::path m_dir;
};

/// Enough panels for the tutorial steps of any one level.
constexpr int kTutorialPanels = 50;

class AutoDriveLevel : public AutoDrive, public ::testing::WithParamInterface<RunId> {};
class AutoDriveRace : public AutoDrive, public ::testing::WithParamInterface<RunId> {};

TEST_P(AutoDriveLevel, TheFreeCarFinishesWithAllThreeStars) {
    AddTutorialOverlay(kTutorialPanels);
    Drive(GetParam(), 3);
}

TEST_P(AutoDriveRace, TheFreeCarFinishesAndIsTaughtNothing) {
    EXPECT_EQ(Drive(GetParam()), 0) << "races teach nothing";
}

INSTANTIATE_TEST_SUITE_P(Shipped, AutoDriveLevel, ::testing::ValuesIn(Shipped(GameMain::GameMode::Level)));
INSTANTIATE_TEST_SUITE_P(Shipped, AutoDriveRace, ::testing::ValuesIn(Shipped(GameMain::GameMode::Racing)));

TEST_F(AutoDrive, TheShippedLevelsAreFiveChaptersOfTenAndTheFirstTeachTheOneTouch) {
    const std::vector<RunId> runs = Shipped(GameMain::GameMode::Level);
    EXPECT_EQ(runs.size(), 50u) << "five chapters of ten levels";
    ASSERT_FALSE(runs.empty());
    AddTutorialOverlay(kTutorialPanels);
    EXPECT_GT(Drive(runs.front(), 3), 0) << "the first level teaches the one touch, pausing on the way";
}

} // namespace
