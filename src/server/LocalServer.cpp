/*
 * Takes a request from raw target to logged reply in one call. Open checks the configuration, then
 * builds the storage, the service on it and the routes on the service. Handle decodes the path,
 * matches it against those routes and runs the handler, and the destructor takes the chain down in
 * reverse.
 */
#include "server/LocalServer.h"

#include "server/GameService.h"
#include "server/ServerLog.h"
#include "server/Storage.h"

namespace halvex::server {

std::unique_ptr<LocalServer> LocalServer::Open(const LocalServerConfig& config, std::string& error) {
    // Checked before the storage opens, so an unusable configuration never touches the database
    // file.
    if (!CheckRoutes(config.analyticsPath, config.staticMounts, error)) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it. If the storage fails to
    // open, the destructor runs on this half-built server.
    std::unique_ptr<LocalServer> server(new LocalServer());
    server->m_storage = OpenSqliteStorage(config.dbPath, error, config.journalPages);
    if (!server->m_storage) {
        return nullptr;
    }
    server->m_service = std::make_unique<GameService>(*server->m_storage);
    server->m_routes = ServiceRoutes(*server->m_service, config.analyticsPath, config.staticMounts);
    ServerLogWrite(ServerLogLevel::Info,
                   "server: in this process with SQLite " +
                       (config.dbPath.empty() ? std::string("in memory") : config.dbPath));
    return server;
}

LocalServer::~LocalServer() {
    // The routes go before the service they were built from, and the service before the storage it
    // refers to; the flush comes last, with neither left.
    m_routes.clear();
    m_service.reset();
    if (m_storage && !m_storage->Flush()) {
        ServerLogWrite(ServerLogLevel::Error,
                       "server: the final checkpoint failed; the journal keeps every write");
    }
}

Reply LocalServer::Handle(bool post, std::string_view target, std::string_view body) {
    std::string path;
    if (!DecodePath(target, path)) {
        Reply r;
        r.status = 400;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "bad request target";
        r.reason = "bad request target \"" + Printable(target) + "\"";
        ServerLogWrite(ServerLogLevel::Warning, "server: refused (400): " + r.reason);
        return r;
    }
    const RouteMatch match = MatchRoute(m_routes, path, !post, post);
    Reply reply =
        match.route ? match.route->handler(Request{match.rest, body, false, {}}) : RouteRefusal(match);
    if (!reply.reason.empty()) {
        // A status of 500 or more is an error even when marked routine; a routine 404 logs as
        // Info, any other 404 as Warning.
        const ServerLogLevel level = reply.status >= 500 ? ServerLogLevel::Error
                                     : reply.routine     ? ServerLogLevel::Info
                                                         : ServerLogLevel::Warning;
        ServerLogWrite(level,
                       "server: refused (" + std::to_string(reply.status) + "): " + Printable(reply.reason));
    } else if (reply.status >= 400) {
        ServerLogWrite(ServerLogLevel::Warning, "server: refused (" + std::to_string(reply.status) +
                                                    "): " + (post ? "POST " : "GET ") + Printable(path));
    }
    return reply;
}

} // namespace halvex::server
