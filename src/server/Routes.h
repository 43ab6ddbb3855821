#pragma once

#include "server/GameService.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::server {

/// A folder whose files are served read-only under a URL prefix ("/static/ads/" with the folder
/// of the ad campaigns' pictures).
struct StaticMount {
    std::string urlPrefix; ///< starts and ends with '/', e.g. "/static/ads/"
    std::string directory;
};

/// What a route's handler is told of one request.
struct Request {
    std::string_view rest;        ///< the path after the route's path (empty for an exact path)
    std::string_view body;        ///< the request body (empty for GET)
    bool acceptsGzip = false;     ///< the client named gzip in Accept-Encoding
    std::string_view ifNoneMatch; ///< the If-None-Match field as it stands (empty when absent)
};

/// One endpoint of a game server: an exact path or a path prefix, its method, and the work that
/// answers it. Paths are compared after percent-decoding, without the query.
struct Route {
    std::string path;
    bool prefix = false; ///< every path that starts with `path`; the rest goes to the handler
    bool get = false;    ///< answers GET and HEAD; otherwise POST
    /// Answers the request (run on the work pool behind the HTTP front).
    std::function<Reply(const Request&)> handler;
};

/// The route a request's path and method lead to.
struct RouteMatch {
    const Route* route = nullptr; ///< null when refused
    std::string rest;             ///< the path after the route's own
    /// 0 when matched; 404 for a path no route serves; 405 when the path's route answers another
    /// method (`allowGet` tells which).
    int status = 0;
    bool allowGet = false;
};

/// False with `error` set when the analytics path or a static mount's prefix is unusable: the
/// path must start with '/' and differ from the game-data path; a prefix must be "/name/" and
/// clash with no other endpoint.
bool CheckRoutes(const std::string& analyticsPath, const std::vector<StaticMount>& mounts,
                 std::string& error);
/// The game server's endpoints over `service` (which must outlive them), checked by CheckRoutes:
/// the game-data prefix (any key, digits or not, goes to the service), the analytics path, each
/// static mount, and "/health".
std::vector<Route> ServiceRoutes(GameService& service, const std::string& analyticsPath,
                                 const std::vector<StaticMount>& mounts);

/// The URL path of a request target without its query, percent-decoded; false for a target that
/// is not a path or has a broken escape.
bool DecodePath(std::string_view target, std::string& out);

/// The first route of `routes` serving `path` (decoded) for a GET/HEAD (`get`) or a POST (`post`);
/// neither flag: another method, refused with 405 on a known path.
RouteMatch MatchRoute(const std::vector<Route>& routes, std::string_view path, bool get, bool post);

/// The reply to a refused match (404 or 405), plain text.
Reply RouteRefusal(const RouteMatch& match);

} // namespace halvex::server
