#include "HeadlessGame.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <system_error>

namespace halvex {

HeadlessGame::HeadlessGame() = default;

HeadlessGame::~HeadlessGame() = default;

bool HeadlessGame::Start(const Options& options) {
    Stop();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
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
    return m_session.Start(std::move(app), options.drawWorld) && Step(2);
}

void HeadlessGame::Stop() {
    m_session.Stop();
}

bool HeadlessGame::Step(int frames) {
    return m_session.Step(frames);
}

} // namespace halvex
