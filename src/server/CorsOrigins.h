#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvex::server {

/// The web origins (scheme://host[:port]) whose pages the operator lets call the server from a
/// browser. A request's Origin field is compared exactly with the listed ones, after they were
/// brought into the form browsers send (lower case, no default port, no trailing slash): an
/// unlisted origin is never echoed back, and no origin is ever granted credentials.
class CorsOrigins {
public:
    /// Adds an origin as the operator wrote it ("https://play.example.org", "http://127.0.0.1:8080");
    /// false with `error` set for anything else ("*", "null", a path, a query, user info, a bad port).
    bool Add(std::string_view origin, std::string& error);
    /// True when no origin is listed: the server sends no cross-origin headers at all.
    bool Empty() const { return m_origins.empty(); }
    /// True when `origin`, a request's Origin field as it stands, is listed.
    bool Allows(std::string_view origin) const;

private:
    std::vector<std::string> m_origins; ///< in the browsers' form
};

} // namespace halvex::server
