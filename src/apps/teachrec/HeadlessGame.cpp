/*
 * Runs the whole game inside this process without a window and advances it frame by frame. Start
 * stores a value in the data directory, builds the app and the run's own objects, has SetupGame
 * join them and plays two frames. Step then moves the game on, and Stop takes everything down in a
 * fixed order. A failed set-up also ends in Stop, so nothing half built stays behind.
 */
#include "HeadlessGame.h"

#include "GameApp.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"

#include <system_error>

namespace halvex {

HeadlessGame::HeadlessGame() = default;

HeadlessGame::~HeadlessGame() {
    Stop();
}

bool HeadlessGame::Start(const Options& options) {
    Stop();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    // An existing folder is no error here, although create_directories then returns false; hence
    // the test of ec and not of the result.
    if (ec) {
        engine::Log::Error("headless game: cannot create " + options.dataDir.string() + ": " + ec.message());
        return false;
    }
    {
        // Played before: no first-launch level start of its own.
        auto store = engine::SettingsStore::Open((options.dataDir / "settings.db").string());
        if (!store) {
            engine::Log::Error("headless game: no stored values in " + options.dataDir.string());
            return false;
        }
        store->SetInt("IsAgainGame", 1);
    }

    engine::AppOptions app;
    app.headless = true;
    // Small: the picture is never looked at, and drawing is most of a headless frame.
    app.windowWidth = 90;
    app.windowHeight = 160;
    app.dataDir = options.dataDir;
    app.fixedDt = options.frameSeconds;
    app.fixedDtSet = true;
    app.seed = options.seed;

    m_run = std::make_unique<GameRun>();
    m_app = std::make_unique<engine::App>(app);
    // The order matters: SetupGame needs an initialised app, and GameMain::Ins is looked at only
    // after the set-up.
    if (!m_app->Init() || !SetupGame(*m_app, *m_run) || !GameMain::Ins) {
        engine::Log::Error("headless game: the game cannot be set up");
        Stop();
        return false;
    }
    if (!options.drawWorld) {
        for (engine::Camera* camera : m_app->scene().FindObjectsOfType<engine::Camera>()) {
            camera->SetCullingMask(0);
        }
    }
    return Step(2);
}

void HeadlessGame::Stop() {
    // Makes a second Stop harmless, so Start and the destructor can call it at any time.
    if (!m_app && !m_run) {
        return;
    }
    if (m_app) {
        // Sent while the scene and the run's objects still exist.
        m_app->scene().SendApplicationQuit();
    }
    // The scene goes before what the run owns (store, server, driver), as in the program.
    m_app.reset();
    m_run.reset();
    halvex::ForgetProcessState();
}

bool HeadlessGame::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        // Checked before each frame, so without a game any positive count gives false, while
        // Step(0) gives true.
        if (!m_app || !m_app->Step()) {
            return false;
        }
    }
    return true;
}

} // namespace halvex
