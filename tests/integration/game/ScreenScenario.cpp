/*
 * Plays the game the way a player would for screen tests: it builds the launch, saves pictures,
 * sits through advertisements and wrecks the car. Session reads the environment and stores the
 * folder, suffix and size that Shot and FileName use later, so it must run before the first Shot;
 * with no folder stored, Shot does nothing. The advertisement and crash steps use fatal
 * assertions, which leave just the step itself, so the calling test carries on unless it checks
 * for failure.
 */
#include "ScreenScenario.h"

#include "GameApp.h"
#include "game/ads/view/FullScreenAdView.h"
#include "game/world/AutoDriver.h"

#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Graphics.h"
#include "engine/ui/UIDriver.h"

#include <cstdio>
#include <cstdlib>

namespace halvex_test {

Launch ScreenScenario::Session(const std::string& language) {
    Launch launch;
    launch.autopilot = true;
    launch.language = language;
    m_suffix = language.empty() ? std::string() : "-" + language;
    if (const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR"); dir && *dir) {
        m_shots = dir;
        std::filesystem::create_directories(m_shots);
        launch.width = 540;
        launch.height = 960;
        // HALVEX_SCREENSHOT_SIZE ("1080x2520") pictures another phone.
        if (const char* size = std::getenv("HALVEX_SCREENSHOT_SIZE"); size && *size) {
            int w = 0;
            int h = 0;
            // Both numbers must parse and be positive. "1080x" yields one number, so the test is
            // marked failed but still runs at 540x960.
            if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
                launch.width = w;
                launch.height = h;
                m_size = size;
            } else {
                ADD_FAILURE() << "HALVEX_SCREENSHOT_SIZE is no WxH: " << size;
            }
        }
        launch.drawWorld = true;
    }
    return launch;
}

// For example, "shop" in "English" at "1080x2520" becomes "shop-English-1080x2520.png"; the
// default size adds no size part.
std::string ScreenScenario::FileName(const std::string& name) const {
    std::string file = name;
    file += m_suffix;
    if (!m_size.empty()) {
        file += '-';
        file += m_size;
    }
    file += ".png";
    return file;
}

void ScreenScenario::Shot(const std::string& name) {
    if (m_shots.empty()) {
        return;
    }
    std::string error;
    EXPECT_TRUE(App().graphics().SaveScreenshot(m_shots / FileName(name), error)) << error;
}

void ScreenScenario::WatchRewardedVideo() {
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

void ScreenScenario::CrashTheCar() {
    engine::GameObject* car = Main().CurrPlayer.Get();
    ASSERT_NE(car, nullptr);
    // The driver goes first, so it cannot act on the car once it is turned over.
    Run().driver.reset();
    auto* body = car->GetComponent<engine::Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    body->SetRotation(180);
    // The lift gives the upturned car room to drop onto its roof.
    body->SetPosition({body->position().x, body->position().y + 1.5f});
    ASSERT_TRUE(RunUntilEvent(EventKey::GAMEOVER, 300));
    ASSERT_TRUE(Frames(20));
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
