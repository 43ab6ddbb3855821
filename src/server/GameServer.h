#pragma once

#include "server/CorsOrigins.h"
#include "server/HttpLimits.h"
#include "server/Routes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace halvex::server {

/// How a game server is started.
struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    int port = 0;              /* 0 = a free port */
    std::string dbPath;        /* empty = in memory; "postgresql://..." = a PostgreSQL database */
    std::string ranksUrl;      ///< "redis://HOST:PORT": rankings shared with other instances
    bool rebuildRanks = false; ///< rebuild the shared rankings from the records at start
    std::string analyticsPath = "/analytics";
    std::vector<StaticMount> staticMounts; ///< GET only; see StaticFiles for what is refused
    /// The built web game, served at "/" (index.html or halvex.html there), gzip-compressed for
    /// browsers that accept it; empty = none. Must be a folder.
    std::string webDirectory;
    CorsOrigins corsOrigins;        ///< pages of these origins may call the server from a browser
    std::size_t ioThreads = 0;      ///< threads serving the sockets; 0 = one per core
    std::size_t storageThreads = 0; ///< threads doing the storage work; 0 = one per core, at least 2
    std::size_t storageQueue = 0;   ///< requests waiting for storage at most; 0 = 64 per storage thread
    std::size_t maxConnections = 0; ///< open connections at most; 0 = the open-file limit less 64
    HttpLimits limits;              ///< deadlines and sizes of each connection
};

/// The game server: rankings, racing records and the analytics collector, served over HTTP by a
/// few I/O threads (HttpFront), with the storage work on a bounded pool of its own. The game endpoint is
/// BaseUrl() + "/gamestatic.asmx/GameStaticData" (the message key follows as decimal digits), the analytics
/// endpoint BaseUrl() + analyticsPath. Replies to 20010 with status 404 and no body when no other player's
/// run of that level exists. Files of the configured static mounts answer GET at their prefix followed by the
/// file's path, and the web game's files at "/" followed by theirs.
class GameServer {
public:
    /// Opens the storage, binds the socket and starts serving; null with `error` set on failure
    /// (also for a static mount whose prefix is not "/.../" or clashes with the other endpoints).
    static std::unique_ptr<GameServer> Start(const ServerConfig&, std::string& error);
    /// The bound port (the chosen one when the configured port was 0).
    int Port() const;
    /// "http://127.0.0.1:PORT" (with the configured listen host).
    std::string BaseUrl() const;
    /// The client connections open now.
    std::size_t OpenConnections() const;
    /// Stops accepting, closes idle connections, answers the requests being handled, then closes
    /// the storage. Idempotent.
    void Stop();
    /// Stops the server.
    ~GameServer();

private:
    struct Impl;
    explicit GameServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace halvex::server
