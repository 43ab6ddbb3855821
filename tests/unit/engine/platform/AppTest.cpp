/*
 * Runs the whole application without a window and judges it from outside: return codes, frame
 * count, clock and the pixels of the screenshot it writes. The fixture prepares options for three
 * small frames and a private temporary folder; a test may change them before constructing App. The
 * order is then Init, scene building, and Run or single Steps. The last test asks for a window
 * where there is no display and expects a refusal.
 */
#include "engine/platform/App.h"

#include "unit/game/LogCapture.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/PolygonRenderer.h"
#include "engine/render/Screen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace engine;

class HeadlessApp : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's files. The
        // folder is only removed here, not created, so the check for "data" after Init shows that
        // Init makes it.
        dir = std::filesystem::temp_directory_path() / ("halvex_app_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        options.headless = true;
        options.frames = 3;
        options.windowWidth = 90;
        options.windowHeight = 160;
        options.dataDir = dir / "data";
        options.screenshot = dir / "shot.png";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    /// A camera looking at a red square filling the middle of the picture.
    static void BuildScene() {
        // Both tests that draw call this after Init. The square is centred on the origin in front
        // of the camera, so the middle pixel is red and the corners keep the black background.
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->SetBackgroundColor(Color::Black());
        auto* sq = GameObject::Create("Square")->AddComponent<PolygonRenderer>();
        sq->SetPoints({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
        sq->SetColor({1, 0, 0, 1});
    }

    static std::uint32_t PixelOf(SDL_Surface* s, int x, int y) {
        // Converting first gives every pixel 32 bits in a known order, whatever format the image
        // loader chose.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        // The pitch is a row's length in bytes and may include padding, so the row is found on a
        // byte pointer and only x counts whole pixels.
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch)[x];
        SDL_FreeSurface(argb);
        // Drops alpha: opaque red 0xFFFF0000 becomes 0xFF0000.
        return p & 0xFFFFFF;
    }

    std::filesystem::path dir;
    AppOptions options;
};

TEST_F(HeadlessApp, RunsItsFramesWithoutVideoAndWritesTheScreenshot) {
    App app(options);
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
    BuildScene();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frameCount(), 3);
    // Time advances by the fixed step, not the real clock: three frames of 1/60 s give 0.05 s
    // however fast the machine is.
    EXPECT_NEAR(app.scene().clock().unscaledTime, 3.0 / 60.0, 1e-9);
    SDL_Surface* shot = IMG_Load(options.screenshot.string().c_str());
    ASSERT_TRUE(shot) << IMG_GetError();
    EXPECT_EQ(shot->w, 90);
    EXPECT_EQ(shot->h, 160);
    EXPECT_EQ(PixelOf(shot, 45, 80), 0xFF0000u);
    EXPECT_EQ(PixelOf(shot, 2, 2), 0u);
    SDL_FreeSurface(shot);
}

TEST_F(HeadlessApp, LoweredResolutionIsDrawnSmallAndShownAtFullSize) {
    App app(options);
    ASSERT_TRUE(app.Init());
    BuildScene();
    // Halves the 90x160 picture. Graphics, Screen and Input must agree on the smaller size, while
    // the screenshot stays 90 wide.
    Screen::SetResolution(45, 80, true);
    EXPECT_EQ(app.graphics().Width(), 45);
    EXPECT_EQ(Screen::Width(), 45);
    EXPECT_EQ(Input::screenWidth(), 45);
    EXPECT_EQ(app.Run(), 0);
    SDL_Surface* shot = IMG_Load(options.screenshot.string().c_str());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 90);
    EXPECT_EQ(PixelOf(shot, 45, 80), 0xFF0000u);
    SDL_FreeSurface(shot);
}

TEST_F(HeadlessApp, FixedFrameTimeAndQuitStopEarly) {
    // No frame limit here, so only Quit can end the stepping. The screenshot is cleared because it
    // is taken after the last frame of a limited run.
    options.frames = 0;
    options.screenshot.clear();
    options.fixedDt = 0.05;
    App app(options);
    ASSERT_TRUE(app.Init());
    EXPECT_TRUE(app.Step());
    EXPECT_TRUE(app.Step());
    app.Quit();
    // The refused step is not counted and adds no time: two steps of 0.05 s make 0.1.
    EXPECT_FALSE(app.Step());
    EXPECT_EQ(app.frameCount(), 2);
    EXPECT_NEAR(app.scene().clock().unscaledTime, 0.1, 1e-9);
}

TEST_F(HeadlessApp, UnwritableScreenshotFailsTheRun) {
    // Nothing creates this subfolder. Init still succeeds, and the failure shows up as Run's
    // return code once the picture is due.
    options.screenshot = dir / "missing-folder" / "shot.png";
    App app(options);
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(app.Run(), 1);
}

TEST_F(HeadlessApp, WithoutADisplayAWindowedRunRefusesAndNamesHeadless) {
    // SDL would fall back to a driver that draws nowhere; the player must hear why nothing shows.
    std::optional<std::string> saved[3];
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) {
            // Copies the text, because the pointer from getenv may not survive the unsetenv below.
            saved[i] = v;
        }
        ::unsetenv(names[i]);
    }
    options.headless = false;
    halvex_test::LogCapture log;
    {
        App app(options);
        EXPECT_FALSE(app.Init());
    }
    bool named = false;
    for (const std::string& line : log.TakeTexts()) {
        named = named || line.find("--headless") != std::string::npos;
    }
    EXPECT_TRUE(named);
    // Puts back only what was set before. The checks above are EXPECT, not ASSERT, so a failed one
    // still reaches this loop and later tests keep their environment.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            ::setenv(names[i], saved[i]->c_str(), 1);
        }
    }
}

} // namespace
