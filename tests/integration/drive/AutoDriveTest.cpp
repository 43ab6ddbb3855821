// Every shipped level and race, driven by the automatic driver with the free car through the
// touch a player has, in the headless game: each ends at its finish line without a crash. The
// list comes from the shipped tuning, so a level added there is driven here too.

#include "HeadlessGame.h"
#include "RunDrive.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/world/Teaching.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using halvex::DriveResult;
using halvex::RunId;

class AutoDrive : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("halvex-drive-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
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

    /// Drives every run; each one that does not finish (or, with `stars`, that leaves a star
    /// untaken) is one failure naming the run.
    void DriveEach(const std::vector<RunId>& runs, int& tutorialSteps, int stars = 0) {
        tutorialSteps = 0;
        double seconds = 0;
        for (const RunId& id : runs) {
            const DriveResult r = halvex::DriveRun(m_game, id);
            seconds += r.seconds;
            EXPECT_TRUE(r.Finished())
                << id.Text() << ": " << r.failure << " at x " << r.carX << " after " << r.seconds << " s";
            EXPECT_EQ(r.carId, 0) << id.Text() << ": the free car drives";
            EXPECT_EQ(r.pausesClosed, r.tutorialSteps)
                << id.Text() << ": each tutorial step pauses the game once and is closed";
            if (stars > 0) {
                EXPECT_EQ(r.stars, stars) << id.Text() << ": every star of the level is taken";
            }
            tutorialSteps += r.tutorialSteps;
            std::printf("%-11s %s in %6.2f s of game time, %d stars\n", id.Text().c_str(),
                        r.Finished() ? "finished" : "FAILED  ", r.seconds, r.stars);
        }
        std::printf("%zu runs, %.1f s of game time\n", runs.size(), seconds);
    }

    halvex::HeadlessGame m_game;
    std::filesystem::path m_dir;
};

TEST_F(AutoDrive, TheFreeCarFinishesEveryShippedLevelWithAllThreeStars) {
    ASSERT_NE(GameMain::Ins->LevelSetting, nullptr);
    const std::vector<RunId> runs = halvex::ShippedLevels(*GameMain::Ins->LevelSetting);
    EXPECT_EQ(runs.size(), 50u) << "five chapters of ten levels";
    ASSERT_FALSE(runs.empty());
    AddTutorialOverlay(static_cast<int>(runs.size()));
    int tutorialSteps = 0;
    DriveEach(runs, tutorialSteps, 3);
    EXPECT_GT(tutorialSteps, 0) << "the first levels teach the one touch, pausing on the way";
}

TEST_F(AutoDrive, TheFreeCarFinishesEveryShippedRace) {
    ASSERT_NE(GameMain::Ins->RacingSetting, nullptr);
    const std::vector<RunId> runs = halvex::ShippedRaces(*GameMain::Ins->RacingSetting);
    ASSERT_FALSE(runs.empty());
    int tutorialSteps = 0;
    DriveEach(runs, tutorialSteps);
    EXPECT_EQ(tutorialSteps, 0) << "races teach nothing";
}

} // namespace
