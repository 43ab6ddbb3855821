/*
 * Gives screen tests their launch settings, their pictures and a way past advertisements.
 * Session() reads the environment and keeps the folder and name suffix that Shot() uses later;
 * without a folder Shot() does nothing. The advertisement helpers look up the view in the scene
 * and press its close button once it is visible.
 */
#include "ScreenScenario.h"

#include "game/ads/view/FullScreenAdView.h"

#include "engine/render/Graphics.h"
#include "engine/ui/UIDriver.h"

#include <cstdlib>

namespace halvex_test {

Launch ScreenScenario::Session(const std::string& language) {
    Launch launch;
    launch.autopilot = true;
    launch.language = language;
    // With the language "de" a picture "hall" becomes hall-de.png; an empty language leaves the
    // name plain.
    m_suffix = language.empty() ? std::string() : "-" + language;
    if (const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR"); dir && *dir) {
        m_shots = dir;
        std::filesystem::create_directories(m_shots);
        launch.width = 540;
        launch.height = 960;
        launch.drawWorld = true;
    }
    return launch;
}

void ScreenScenario::Shot(const std::string& name) {
    if (m_shots.empty()) {
        return;
    }
    std::string error;
    EXPECT_TRUE(App().graphics().SaveScreenshot(m_shots / (name + m_suffix + ".png"), error)) << error;
}

void ScreenScenario::WatchRewardedVideo() {
    // Filled by the first wait and used by the second; if no view shows, the assertion returns
    // before it is dereferenced.
    OrvelBasic::AD::FullScreenAdView* view = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            view = App().scene().FindObjectOfType<OrvelBasic::AD::FullScreenAdView>();
            return view && view->Showing();
        },
        10.0))
        << "no advertisement over the game";
    ASSERT_TRUE(RunUntil([&] { return view->VideoOver() && view->CloseVisible(); }, 3000))
        << "the video never ended";
    Frames(2);
    ASSERT_TRUE(engine::UIDriver(App().scene()).Press("btn_Close"));
}

void ScreenScenario::DismissAnyAd() {
    auto* view = App().scene().FindObjectOfType<OrvelBasic::AD::FullScreenAdView>();
    if (!view || !view->Showing()) {
        return;
    }
    ASSERT_TRUE(RunUntil([&] { return view->CloseVisible(); }, 3000)) << "the advertisement cannot be closed";
    ASSERT_TRUE(engine::UIDriver(App().scene()).Press("btn_Close"));
    ASSERT_TRUE(Frames(5));
}

} // namespace halvex_test
