/*
 * Builds the server's table of endpoints and resolves requests against it. Settings go through
 * CheckRoutes, then ServiceRoutes turns them into an ordered list of handlers. For a request,
 * DecodePath yields the path, MatchRoute picks an entry and RouteRefusal words the answer when
 * none fits. A RouteMatch points into the table, so the vector must stay alive and unchanged while
 * a match is in use.
 */
#include "server/Routes.h"

#include "protocol/MessageId.h"
#include "server/StaticFiles.h"

#include <memory>

namespace halvex::server {

namespace {

// The closing slash keeps "/ads/" from also matching "/ads2/x", and the minimum of three
// characters rules out a bare "/", which would catch every path.
bool ValidMountPrefix(const std::string& prefix, const std::string& analyticsPath) {
    return prefix.size() >= 3 && prefix.front() == '/' && prefix.back() == '/' &&
           prefix.find("//") == std::string::npos && prefix.find("/../") == std::string::npos &&
           prefix.find("/./") == std::string::npos &&
           !prefix.starts_with(std::string(protocol::kGameDataPath)) &&
           !prefix.starts_with(analyticsPath + "/") && !prefix.starts_with("/health/");
}

} // namespace

bool CheckRoutes(const std::string& analyticsPath, const std::vector<StaticMount>& mounts,
                 std::string& error) {
    // The rfind from position 0 is a starts-with test: longer paths are refused too, because the
    // game-data prefix route comes first in the table and would take their requests.
    if (analyticsPath.empty() || analyticsPath.front() != '/' ||
        analyticsPath.rfind(std::string(protocol::kGameDataPath), 0) == 0) {
        error = "analytics path must start with '/' and differ from the game-data path";
        return false;
    }
    for (const StaticMount& mount : mounts) {
        if (!ValidMountPrefix(mount.urlPrefix, analyticsPath)) {
            error = "static prefix \"" + mount.urlPrefix +
                    "\" must be \"/name/\" and differ from the other endpoints";
            return false;
        }
    }
    return true;
}

std::vector<Route> ServiceRoutes(GameService& service, const std::string& analyticsPath,
                                 const std::vector<StaticMount>& mounts) {
    std::vector<Route> routes;
    // An unknown key after the game-data path is the service's clean 404, its reason logged.
    routes.push_back({std::string(protocol::kGameDataPath), true, false,
                      [&service](const Request& r) { return service.GameData(r.rest, r.body); }});
    routes.push_back(
        {analyticsPath, false, false, [&service](const Request& r) { return service.Analytics(r.body); }});
    for (const StaticMount& mount : mounts) {
        // Copies of the handler share this one StaticFiles, which lives until the last copy is
        // gone.
        auto files = std::make_shared<StaticFiles>(mount.directory);
        routes.push_back({mount.urlPrefix, true, true, [files](const Request& r) {
                              return files->Get(r.rest, r.acceptsGzip, r.ifNoneMatch);
                          }});
    }
    routes.push_back({"/health", false, true, [&service](const Request&) { return service.Health(); }});
    return routes;
}

bool DecodePath(std::string_view target, std::string& out) {
    // Cut before decoding, so an escaped "%3F" stays part of the path instead of starting a query.
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() != '/') {
        return false;
    }
    out.clear();
    out.reserve(target.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        // Setting bit 0x20 lowers a letter's case: 'F' (0x46) becomes 'f' (0x66).
        c = static_cast<char>(c | 0x20);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            out.push_back(target[i]);
            continue;
        }
        // An escape needs two more characters: "/a%4" has size 4 with '%' at 2, so it is refused.
        if (i + 2 >= target.size()) {
            return false;
        }
        const int high = hex(target[i + 1]);
        const int low = hex(target[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. Decoded output is not scanned again, so "%2541"
        // ends as "%41".
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

RouteMatch MatchRoute(const std::vector<Route>& routes, std::string_view path, bool get, bool post) {
    RouteMatch match;
    for (const Route& route : routes) {
        if (!(route.prefix ? path.starts_with(route.path) : path == route.path)) {
            continue;
        }
        // The first route whose path fits decides; a wrong method ends the search without trying
        // later routes.
        if (route.get ? !get : !post) {
            match.status = 405;
            match.allowGet = route.get;
            return match;
        }
        match.route = &route;
        // For an exact route this is empty; "/static/ads/a.png" under "/static/ads/" leaves
        // "a.png".
        match.rest = std::string(path.substr(route.prefix ? route.path.size() : path.size()));
        return match;
    }
    match.status = 404;
    return match;
}

Reply RouteRefusal(const RouteMatch& match) {
    Reply r;
    r.status = match.status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = match.status == 405 ? "method not allowed" : "not found";
    return r;
}

} // namespace halvex::server
