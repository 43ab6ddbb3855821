#include "AdScenario.h"

#include "engine/platform/App.h"
#include "engine/render/Graphics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

using halvex_test::AdScenario;

// Rule 0 end to end, headless: loaded through the center, played, drawn over the game's screen
// with its count-down, and closed by a tap on the close button.
class AdScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this process's own: CTest runs the cases of this file side by side.
        dir = std::filesystem::temp_directory_path() /
              ("halvex-ad-scenario-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        engine::AppOptions options;
        options.headless = true;
        options.dataDir = dir / "data";
        app = std::make_unique<engine::App>(options);
        ASSERT_TRUE(app->Init());
        std::string error;
        ASSERT_TRUE(scenario->Setup(*app, AdScenario::Options{}, error)) << error;
    }
    void TearDown() override {
        scenario.reset(); // before the app: the center's units live in its scene
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// Frames (a sixtieth of a second each) until `done`, paced so the SDK's and the server's
    /// threads keep up; false after ten seconds of waiting.
    bool Until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || !app->Step()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(app->Step());
        }
    }
    /// Where the screenshots go: $HALVEX_SCREENSHOT_DIR, else the test's folder.
    std::filesystem::path Shot(const std::string& name) const {
        const char* env = std::getenv("HALVEX_SCREENSHOT_DIR");
        return (env && *env ? std::filesystem::path(env) : dir) / name;
    }
    void LoadRule0() {
        const auto before = scenario->LoadAnswers().size();
        scenario->Load(0);
        ASSERT_TRUE(Until([&] { return scenario->LoadAnswers().size() > before; }));
        EXPECT_EQ(scenario->LoadAnswers().back().rule, 0);
        EXPECT_EQ(scenario->LoadAnswers().back().error, std::nullopt);
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<AdScenario> scenario = std::make_unique<AdScenario>();
};

TEST_F(AdScenarioTest, RewardedVideoCountsDownOverTheGameAndReportsSuccessWhenWatched) {
    LoadRule0();
    scenario->Play(0);
    ASSERT_TRUE(Until([&] { return scenario->AdShownWithPictures(); }));
    Frames(60); // a second into the video
    EXPECT_EQ(scenario->Countdown(), "5");
    std::string error;
    const auto shot = Shot("ad-rewarded-countdown.png");
    ASSERT_TRUE(app->graphics().SaveScreenshot(shot, error)) << error;
    EXPECT_GT(std::filesystem::file_size(shot), 10000u);
    std::cout << "screenshot: " << shot << "\n";
    EXPECT_TRUE(scenario->PlayAnswers().empty()); // nothing before the ad ends

    Frames(5 * 60 + 10); // to the end of the video
    EXPECT_EQ(scenario->Countdown(), "");
    const auto end = Shot("ad-rewarded-earned.png");
    ASSERT_TRUE(app->graphics().SaveScreenshot(end, error)) << error;
    ASSERT_TRUE(scenario->PressClose());
    ASSERT_TRUE(Until([&] { return !scenario->PlayAnswers().empty(); }));
    EXPECT_EQ(scenario->PlayAnswers().back().rule, 0);
    EXPECT_EQ(scenario->PlayAnswers().back().error, std::nullopt);
    Frames(2);
    EXPECT_FALSE(scenario->AdShowing());
}

TEST_F(AdScenarioTest, RewardedVideoClosedEarlyReportsNoPlayComplete) {
    LoadRule0();
    scenario->Play(0);
    ASSERT_TRUE(Until([&] { return scenario->AdShowing(); }));
    Frames(90);
    ASSERT_TRUE(scenario->PressClose());
    ASSERT_TRUE(Until([&] { return !scenario->PlayAnswers().empty(); }));
    EXPECT_EQ(scenario->PlayAnswers().back().rule, 0);
    EXPECT_EQ(scenario->PlayAnswers().back().error, std::optional<std::string>("no play complete"));

    // The unit reloads by itself; the next load of the rule answers and the next play shows.
    Frames(40);
    LoadRule0();
    scenario->Play(0);
    ASSERT_TRUE(Until([&] { return scenario->AdShowing(); }));
}

} // namespace
