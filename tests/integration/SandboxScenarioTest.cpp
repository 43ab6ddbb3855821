#include "Sandbox.h"
#include "SandboxComponents.h"

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The sandbox driven by a script, headless with a fixed frame time: the whole platform layer at
// work (templates, physics contacts and triggers, input, camera, drawing, screenshot).
TEST(SandboxScenario, ScriptedDriveCrossesTheZoneJumpsAndCrashesOnItsRoof) {
    auto dir = std::filesystem::temp_directory_path() / "halvex-sandbox-scenario";
    std::filesystem::remove_all(dir);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = dir / "data";
    engine::App app(options);
    ASSERT_TRUE(app.Init());

    std::unique_ptr<engine::ScriptedInput> script;
    // Same drive as tools/sandbox/drive.txt: down the slope, over the zone, a held touch in the jump.
    ASSERT_TRUE(sandbox::SetupSandbox(app,
                                      "frame 5 touch 0 down 270 600\n"
                                      "frame 150 touch 0 up\n"
                                      "frame 175 touch 0 down 270 600\n"
                                      "frame 205 touch 0 up\n"
                                      "frame 260 touch 0 down 270 600\n",
                                      script));
    engine::Scene& scene = app.scene();
    auto* car = scene.FindObjectOfType<sandbox::SandboxCar>();
    auto* zone = scene.FindObjectOfType<sandbox::TriggerZone>();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(zone, nullptr);
    float startX = car->transform().Position().x;

    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(app.Step());
    }
    EXPECT_GT(car->transform().Position().x, startX + 20) << "the held touch drives the car";
    EXPECT_EQ(zone->visits(), 1);
    EXPECT_GT(zone->staySteps(), 5);
    EXPECT_EQ(car->crashes(), 0);

    for (int i = 0; i < 240; ++i) {
        ASSERT_TRUE(app.Step());
    }
    EXPECT_GT(car->transform().Position().x, 60) << "the car jumped the gap";
    EXPECT_EQ(car->crashes(), 1) << "held in the air it turns over and lands on its roof";

    auto shot = dir / "shot.png";
    std::string error;
    ASSERT_TRUE(app.graphics().SaveScreenshot(shot, error)) << error;
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    std::filesystem::remove_all(dir);
}

} // namespace
