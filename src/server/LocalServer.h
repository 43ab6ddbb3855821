#pragma once

#include "server/Reply.h"
#include "server/Routes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::server {

class GameService;
class Storage;

/// How a local server is opened.
struct LocalServerConfig {
    std::string dbPath;   ///< a SQLite file (created when missing); empty = in memory
    int journalPages = 0; ///< see OpenSqliteStorage; 0 = SQLite's checkpoint interval
    std::string analyticsPath = "/analytics";
    std::vector<StaticMount> staticMounts; ///< GET only; see StaticFiles for what is refused
};

/// The game server without sockets or threads, for a program that carries its own (the game in a
/// web page): the same SQLite storage, service and endpoints as GameServer, each request answered
/// on the caller's thread with the reply GameServer would send. Refusals are logged as GameServer
/// logs them. One thread at a time.
class LocalServer {
public:
    /// Opens the storage; null with `error` set when it cannot be opened or the config is unusable
    /// (the same checks as GameServer::Start).
    static std::unique_ptr<LocalServer> Open(const LocalServerConfig& config, std::string& error);
    /// Makes the storage durable in its main file and closes it.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// The reply to a POST (`post`) or a GET of `target` (a URL's path, with or without its query)
    /// with `body`: 400 for a target that is not a path, 404 for an unknown one, 405 for the wrong
    /// method, else what the endpoint answers.
    Reply Handle(bool post, std::string_view target, std::string_view body);

private:
    LocalServer() = default;

    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<GameService> m_service;
    std::vector<Route> m_routes;
};

} // namespace halvex::server
