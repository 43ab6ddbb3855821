/*
 * Works out the addresses of the online services and, when no game server is configured, runs one
 * itself. Start validates both settings, reduces the server address to a bare base and derives the
 * other addresses from it; an empty base leads to StartEmbedded, which opens a server over HTTP or
 * inside the process. In the second case LocalRoute carries message-channel requests to it as
 * plain calls. Failures are logged and leave addresses empty instead of stopping the game. Clients
 * see the result only after Apply copies it into GameConst.
 */
#include "OnlineEndpoints.h"

#include "game/data/GameConst.h"
#include "game/net/WebChannel.h"
#include "server/LocalServer.h"
#ifndef __EMSCRIPTEN__
#include "server/GameServer.h"
#endif

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/platform/AppSettings.h"
#include "engine/store/DamagedFile.h"

#include <system_error>

// The local server behind the message channel: requests to kInProcessOrigin reach it as the
// bytes an HTTP request would carry, and its replies come back the same way.
class OnlineEndpoints::LocalRoute final : public OrvelBasic::Common::LocalEndpoint {
public:
    // The channel is given a raw pointer to this object, so the mount must not outlive it; the
    // destructor mounts null at the same origin to end it.
    explicit LocalRoute(halvex::server::LocalServer& server) : m_server(server) {
        OrvelBasic::Common::WebChannel::MountLocal(std::string(kInProcessOrigin), this);
    }
    ~LocalRoute() override {
        OrvelBasic::Common::WebChannel::MountLocal(std::string(kInProcessOrigin), nullptr);
    }
    // A copy would unmount the origin on its destruction while the first object was still meant to
    // serve it.
    LocalRoute(const LocalRoute&) = delete;
    LocalRoute& operator=(const LocalRoute&) = delete;

    Answer Serve(bool post, const std::string& target, const OrvelBasic::Common::Bytes& body) override {
        // The view borrows the request body for the length of this call, while the reply's body is
        // copied into the answer.
        const halvex::server::Reply reply = m_server.Handle(
            post, target, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        return {reply.status, OrvelBasic::Common::Bytes(reply.body.begin(), reply.body.end())};
    }

private:
    halvex::server::LocalServer& m_server;
};

// Defined here, where LocalRoute and, on the desktop, GameServer are complete types.
OnlineEndpoints::OnlineEndpoints() = default;

std::unique_ptr<OnlineEndpoints> OnlineEndpoints::Start(const engine::AppSettings& settings,
                                                        const std::filesystem::path& dataDir,
                                                        EmbeddedServer embedded) {
    return Start(settings.Get("server"), settings.Get("analytics"), dataDir, embedded);
}

std::unique_ptr<OnlineEndpoints> OnlineEndpoints::Start(const std::string& server,
                                                        const std::string& analytics,
                                                        const std::filesystem::path& dataDir,
                                                        EmbeddedServer embedded) {
    std::unique_ptr<OnlineEndpoints> e(new OnlineEndpoints());
    std::string why;
    if (!engine::AppSettings::ValidateUrl(server, why)) {
        // A mistyped address must not quietly become the embedded server: online stays off.
        engine::Log::Error("online services are off: the game server address \"" + server +
                           "\" is refused (" + why + ")");
        // Returned with all three addresses empty: the analytics setting has not been looked at
        // yet, so analytics is off as well.
        return e;
    }
    std::string analyticsUrl = analytics;
    if (!engine::AppSettings::ValidateUrl(analytics, why)) {
        engine::Log::Error("analytics is off: the address \"" + analytics + "\" is refused (" + why + ")");
        analyticsUrl.clear();
    }
    std::string base = server;
    // An address that already ends in the game-data path is cut back to its base, because the path
    // is appended again below. Trailing slashes go too, so that base plus path has no double
    // slash.
    if (base.ends_with(kGameDataPath)) {
        base.resize(base.size() - kGameDataPath.size());
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    std::string analyticsPath(kAnalyticsPath);
    if (base.empty()) {
        base = e->StartEmbedded(dataDir, embedded, analyticsPath);
        // Without a server there is no collector to fall back on, but an analytics address set
        // explicitly and accepted still counts.
        if (base.empty()) {
            e->m_analyticsUrl = analyticsUrl;
            return e;
        }
    }
    e->m_baseUrl = base;
    e->m_gameDataUrl = base + std::string(kGameDataPath);
    // Tests the setting itself, not the checked copy: a refused address leaves analytics off, and
    // only an unset one falls back to the server's collector. That collector's path is the one
    // StartEmbedded reported if the server is embedded.
    e->m_analyticsUrl = analytics.empty() ? base + analyticsPath : analyticsUrl;
    return e;
}

// On success it also replaces `analyticsPath` with the path from the server's own configuration;
// on failure the caller's value is left as it was.
std::string OnlineEndpoints::StartEmbedded(const std::filesystem::path& dataDir, EmbeddedServer embedded,
                                           std::string& analyticsPath) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::filesystem::path db = dataDir / kEmbeddedDb;
    // Has to happen before either kind of server opens the database, since the file is renamed out
    // of the way.
    MoveAsideIfDamaged(db);
    // The stand-in ad network's campaign pictures come from the game's own assets.
    const halvex::server::StaticMount adPictures{std::string(kAdPicturesPath),
                                                 (engine::Assets::Root() / "ads").string()};
    std::string error;
    if (embedded == EmbeddedServer::InProcess) {
        halvex::server::LocalServerConfig config;
        config.dbPath = db.string();
        // A web page writes each changed file back whole: a journal of at most 256 KiB.
        config.journalPages = 64;
        config.staticMounts = {adPictures};
        m_local = halvex::server::LocalServer::Open(config, error);
        if (!m_local) {
            engine::Log::Error("online services are off: the game server in this process did not start: " +
                               error);
            return {};
        }
        // The route holds a reference to *m_local, so it is made after the server and must be
        // dropped before it.
        m_route = std::make_unique<LocalRoute>(*m_local);
        analyticsPath = config.analyticsPath;
        engine::Log::Info("embedded game server in this process, its data in " + db.string());
        return std::string(kInProcessOrigin);
    }
#ifdef __EMSCRIPTEN__
    engine::Log::Error(
        "online services are off: a web page cannot serve HTTP; its game server runs in the page");
    return {};
#else
    halvex::server::ServerConfig config;
    config.dbPath = db.string();
    // One player's requests: a small share of the game's threads.
    config.ioThreads = 2;
    config.storageThreads = 2;
    config.staticMounts = {adPictures};
    // The pointer is released from the type Start returns and taken over with the StopServer
    // deleter, so that Stop is called before the delete. A failed start gives null, which is
    // checked next.
    m_server.reset(halvex::server::GameServer::Start(config, error).release());
    if (!m_server) {
        engine::Log::Error("online services are off: the embedded server did not start: " + error);
        return {};
    }
    analyticsPath = config.analyticsPath;
    engine::Log::Info("embedded game server at " + m_server->BaseUrl());
    return m_server->BaseUrl();
#endif
}

void OnlineEndpoints::MoveAsideIfDamaged(const std::filesystem::path& db) {
    const auto damage = engine::SqliteFileDamage(db);
    if (!damage) {
        return;
    }
    const std::string name = "Embedded server database \"" + db.string() + "\"";
    std::string error;
    // If the move fails the file stays where it is, and the server's own attempt to open it
    // decides whether online services come up.
    if (const auto aside = engine::MoveAsideDamaged(db, error)) {
        engine::Log::Error(name + " is unreadable (" + *damage + "); moved it aside to \"" + aside->string() +
                           "\" (suffix: milliseconds since 1970) and started an empty one");
    } else {
        engine::Log::Error(name + " is unreadable (" + *damage + ") and cannot be moved aside (" + error +
                           ")");
    }
}

// A unique_ptr does not call its deleter for null, so no check is needed before Stop.
void OnlineEndpoints::StopServer::operator()(halvex::server::GameServer* server) const {
#ifdef __EMSCRIPTEN__
    (void)server;
#else
    server->Stop();
    delete server;
#endif
}

OnlineEndpoints::~OnlineEndpoints() {
    // Unmounted first: a request still waiting then fails instead of reaching a closed server.
    m_route.reset();
    m_local.reset();
    m_server.reset();
}

// Empty addresses are written as well, which replaces whatever GameConst held before.
void OnlineEndpoints::Apply() const {
    GameConst::GameDataUrl = m_gameDataUrl;
    GameConst::AnalyticsUrl = m_analyticsUrl;
    GameConst::ConfigHost = m_baseUrl;
}
