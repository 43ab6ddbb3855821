/*
 * Turns each origin the operator writes into one canonical string, so that a request's origin can
 * be checked by plain string equality. Add works on a lower-case copy from left to right, scheme,
 * host, then port; at the first part that does not fit it sets the error and leaves the list as it
 * was. Allows normalises nothing, so it depends on Add storing the form browsers send.
 */
#include "server/CorsOrigins.h"

#include <algorithm>
#include <cctype>

namespace halvex::server {

namespace {

// The cast is needed because std::tolower is undefined for a negative char, which a byte above 127
// becomes where char is signed.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool HostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

bool Ipv6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

} // namespace

bool CorsOrigins::Add(std::string_view origin, std::string& error) {
    const std::string given(origin);
    auto refuse = [&](const char* why) {
        error =
            "the origin \"" + given + "\" " + why + " (it must be http://HOST[:PORT] or https://HOST[:PORT])";
        return false;
    };
    std::string text(origin);
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    if (text.ends_with("/")) { // "https://example.org/" names the same origin
        text.pop_back();
    }
    std::string_view rest = text;
    std::string_view scheme;
    for (std::string_view s : {"http://", "https://"}) {
        if (rest.starts_with(s)) {
            scheme = s;
        }
    }
    if (scheme.empty()) {
        return refuse("has no http:// or https:// scheme");
    }
    rest.remove_prefix(scheme.size());
    std::string_view host;
    std::string_view afterHost;
    if (rest.starts_with("[")) {
        const std::size_t close = rest.find(']');
        // The shortest address is "[::]", whose bracket closes at index 3, so "[]" and "[:]" are
        // refused.
        if (close == std::string_view::npos || close < 3 ||
            !std::all_of(rest.begin() + 1, rest.begin() + static_cast<std::ptrdiff_t>(close), Ipv6Char)) {
            return refuse("has a malformed IPv6 address");
        }
        host = rest.substr(0, close + 1);
        afterHost = rest.substr(close + 1);
    } else {
        // Without a colon find gives npos, which min turns into the whole length: all of rest is
        // the host and afterHost is empty.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        host = rest.substr(0, colon);
        afterHost = rest.substr(colon);
        if (host.empty() || host.front() == '.' || host.front() == '-' ||
            !std::all_of(host.begin(), host.end(), HostChar)) {
            return refuse("has no valid host (a path, a query or user info is not part of an origin)");
        }
    }
    std::string_view port;
    if (!afterHost.empty()) {
        port = afterHost.substr(1);
        const bool digits =
            afterHost.front() == ':' && !port.empty() && port.size() <= 5 && port.front() != '0' &&
            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        // The digits test comes first, so std::stoi sees one to five digits and cannot throw;
        // 65536 still fails the range check.
        if (!digits || std::stoi(std::string(port)) > 65535) {
            return refuse("has no valid port, or something after its host");
        }
    }
    std::string canonical;
    canonical.append(scheme).append(host);
    // Browsers leave the scheme's own port out of the origins they send.
    const bool defaultPort = (scheme == "http://" && port == "80") || (scheme == "https://" && port == "443");
    if (!port.empty() && !defaultPort) {
        canonical.append(":").append(port);
    }
    if (std::find(m_origins.begin(), m_origins.end(), canonical) == m_origins.end()) {
        m_origins.push_back(std::move(canonical));
    }
    return true;
}

bool CorsOrigins::Allows(std::string_view origin) const {
    return std::find(m_origins.begin(), m_origins.end(), origin) != m_origins.end();
}

} // namespace halvex::server
