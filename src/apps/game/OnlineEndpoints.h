#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class AppSettings;
}
namespace halvex::server {
class GameServer;
class LocalServer;
} // namespace halvex::server

/// How the embedded server is reached: over HTTP on a free loopback port (the desktop), or in this
/// process through the message channel (a web page, which cannot listen on a socket).
enum class EmbeddedServer { Http, InProcess };
#ifdef __EMSCRIPTEN__
inline constexpr EmbeddedServer kDefaultEmbedded = EmbeddedServer::InProcess;
#else
inline constexpr EmbeddedServer kDefaultEmbedded = EmbeddedServer::Http;
#endif

/// Where the online services live, chosen once at start-up: the "server" setting's game server,
/// or, when that is empty, the embedded server with its data in the data folder. The analytics
/// address is the "analytics" setting, else the game server's collector. Owns the embedded server,
/// which stops with it: destroy the clients (NetMgr, RacNetCtrl, the analytics hub) first, so none
/// of their requests is in flight when it stops. Main thread only.
class OnlineEndpoints {
public:
    /// The path of the game-data endpoint on a game server.
    static constexpr std::string_view kGameDataPath = "/gamestatic.asmx/GameStaticData";
    /// The analytics collector's path on a game server.
    static constexpr std::string_view kAnalyticsPath = "/analytics";
    /// Where the embedded server serves the ad campaigns' pictures (assets/ads).
    static constexpr std::string_view kAdPicturesPath = "/static/ads/";
    /// The embedded server's database in the data folder.
    static constexpr std::string_view kEmbeddedDb = "server.db";
    /// The in-process server's base address: a name that never resolves (.invalid), so nothing sent
    /// to it can leave the process.
    static constexpr std::string_view kInProcessOrigin = "http://in-page.invalid";

    /// Chooses the endpoints from the "server" and "analytics" settings.
    static std::unique_ptr<OnlineEndpoints> Start(const engine::AppSettings& settings,
                                                  const std::filesystem::path& dataDir,
                                                  EmbeddedServer embedded = kDefaultEmbedded);
    /// The same from the two addresses: `server` is a base address ("http://host:port", a path
    /// ending in kGameDataPath is accepted too) or empty for the embedded server. A damaged
    /// embedded database is moved aside (logged) and a fresh one started. When `server` is not an
    /// http(s) address or the embedded server cannot start, the reason is logged and the
    /// game-data address stays empty, so the clients send nothing; the game plays on offline. An
    /// `analytics` address that is not http(s) is refused (logged) and analytics stays off.
    /// `embedded` says how the embedded server is reached (InProcess: at kInProcessOrigin).
    static std::unique_ptr<OnlineEndpoints> Start(const std::string& server, const std::string& analytics,
                                                  const std::filesystem::path& dataDir,
                                                  EmbeddedServer embedded = kDefaultEmbedded);
    /// Stops the embedded server, if any.
    ~OnlineEndpoints();
    OnlineEndpoints(const OnlineEndpoints&) = delete;
    OnlineEndpoints& operator=(const OnlineEndpoints&) = delete;

    /// The game-data endpoint (base + kGameDataPath) that message keys are appended to.
    const std::string& GameDataUrl() const { return m_gameDataUrl; }
    /// The analytics address.
    const std::string& AnalyticsUrl() const { return m_analyticsUrl; }
    /// The game server's base address ("http://127.0.0.1:PORT" for the embedded one over HTTP,
    /// kInProcessOrigin in this process).
    const std::string& BaseUrl() const { return m_baseUrl; }
    /// True when the embedded server runs.
    bool Embedded() const { return m_server != nullptr || m_local != nullptr; }
    /// False when no server is reachable by configuration (the embedded one failed).
    bool Available() const { return !m_gameDataUrl.empty(); }
    /// Writes the addresses into GameConst (GameDataUrl, AnalyticsUrl, ConfigHost).
    void Apply() const;

private:
    class LocalRoute;
    /// Stops and deletes the server over HTTP (none is ever made in a web page).
    struct StopServer {
        void operator()(halvex::server::GameServer* server) const;
    };

    OnlineEndpoints();
    static void MoveAsideIfDamaged(const std::filesystem::path& db);
    /// Starts the embedded server of `embedded` kind; its base address, or empty (logged).
    std::string StartEmbedded(const std::filesystem::path& dataDir, EmbeddedServer embedded,
                              std::string& analyticsPath);

    std::unique_ptr<halvex::server::GameServer, StopServer> m_server;
    std::unique_ptr<halvex::server::LocalServer> m_local;
    std::unique_ptr<LocalRoute> m_route; ///< m_local mounted on the message channel
    std::string m_baseUrl;
    std::string m_gameDataUrl;
    std::string m_analyticsUrl;
};
