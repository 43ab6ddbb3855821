#include "OnlineEndpoints.h"

#include "game/data/GameConst.h"
#include "server/GameServer.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/platform/AppSettings.h"
#include "engine/store/DamagedFile.h"

#include <system_error>

std::unique_ptr<OnlineEndpoints> OnlineEndpoints::Start(const engine::AppSettings& settings,
                                                        const std::filesystem::path& dataDir) {
    return Start(settings.Get("server"), settings.Get("analytics"), dataDir);
}

std::unique_ptr<OnlineEndpoints> OnlineEndpoints::Start(const std::string& server,
                                                        const std::string& analytics,
                                                        const std::filesystem::path& dataDir) {
    std::unique_ptr<OnlineEndpoints> e(new OnlineEndpoints());
    std::string why;
    if (!engine::AppSettings::ValidateUrl(server, why)) {
        // A mistyped address must not quietly become the embedded server: online stays off.
        engine::Log::Error("online services are off: the game server address \"" + server +
                           "\" is refused (" + why + ")");
        return e;
    }
    std::string analyticsUrl = analytics;
    if (!engine::AppSettings::ValidateUrl(analytics, why)) {
        engine::Log::Error("analytics is off: the address \"" + analytics + "\" is refused (" + why + ")");
        analyticsUrl.clear();
    }
    std::string base = server;
    if (base.ends_with(kGameDataPath)) {
        base.resize(base.size() - kGameDataPath.size());
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    std::string analyticsPath(kAnalyticsPath);
    if (base.empty()) {
        halvex::server::ServerConfig config;
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        const std::filesystem::path db = dataDir / kEmbeddedDb;
        config.dbPath = db.string();
        MoveAsideIfDamaged(db);
        // One player's requests: a small share of the game's threads.
        config.ioThreads = 2;
        config.storageThreads = 2;
        // The stand-in ad network's campaign pictures come from the game's own assets.
        config.staticMounts = {{std::string(kAdPicturesPath), (engine::Assets::Root() / "ads").string()}};
        std::string error;
        e->m_server = halvex::server::GameServer::Start(config, error);
        if (!e->m_server) {
            engine::Log::Error("online services are off: the embedded server did not start: " + error);
            e->m_analyticsUrl = analyticsUrl;
            return e;
        }
        base = e->m_server->BaseUrl();
        analyticsPath = config.analyticsPath;
        engine::Log::Info("embedded game server at " + base);
    }
    e->m_baseUrl = base;
    e->m_gameDataUrl = base + std::string(kGameDataPath);
    e->m_analyticsUrl = analytics.empty() ? base + analyticsPath : analyticsUrl;
    return e;
}

void OnlineEndpoints::MoveAsideIfDamaged(const std::filesystem::path& db) {
    const auto damage = engine::SqliteFileDamage(db);
    if (!damage) {
        return;
    }
    const std::string name = "Embedded server database \"" + db.string() + "\"";
    std::string error;
    if (const auto aside = engine::MoveAsideDamaged(db, error)) {
        engine::Log::Error(name + " is unreadable (" + *damage + "); moved it aside to \"" + aside->string() +
                           "\" (suffix: milliseconds since 1970) and started an empty one");
    } else {
        engine::Log::Error(name + " is unreadable (" + *damage + ") and cannot be moved aside (" + error +
                           ")");
    }
}

OnlineEndpoints::~OnlineEndpoints() {
    if (m_server) {
        m_server->Stop();
    }
}

void OnlineEndpoints::Apply() const {
    GameConst::GameDataUrl = m_gameDataUrl;
    GameConst::AnalyticsUrl = m_analyticsUrl;
    GameConst::ConfigHost = m_baseUrl;
}
