/*
 * Reduces web addresses to a normalised origin (scheme, host and port) and accepts a requested one
 * only if its origin equals the page's or a listed one. ServerLinkAllowed passes all three inputs
 * through UrlOrigin, so comparing strings is enough. Neither function keeps state.
 */
#include "ServerLink.h"

#include <algorithm>
#include <cctype>

namespace halvex {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::string> UrlOrigin(std::string_view url) {
    constexpr std::size_t kMaxUrl = 2048;
    if (url.size() > kMaxUrl || std::any_of(url.begin(), url.end(), [](char c) {
            // The cast keeps bytes from 0x80 up from counting as negative where char is signed,
            // which would refuse them along with spaces and control characters.
            return static_cast<unsigned char>(c) <= 32 || c == '\\' || c == 0x7f;
        })) {
        return std::nullopt;
    }
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    std::string_view authority = url.substr(schemeEnd + 3);
    // Cut before the search for '@', so that sign is refused in the authority but allowed in a
    // path or query.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    // The port: after the last ':' outside an IPv6 literal's brackets; digits only.
    std::string_view host = authority;
    std::string_view port;
    const std::size_t colon = authority.rfind(':');
    // In "[::1]:8080" no ']' follows the last colon, so 8080 is the port. In "[::1]" one does, so
    // the colon belongs to the host.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        // Port "0080" becomes "80", which for http is then dropped as the default, so both
        // spellings give the same origin. At least one digit is kept.
        while (port.size() > 1 && port.front() == '0') {
            port.remove_prefix(1);
        }
    }
    const bool brackets = host.find_first_of("[]") != std::string_view::npos;
    if (host.empty() || (brackets && (host.front() != '[' || host.back() != ']'))) {
        return std::nullopt;
    }
    std::string origin = scheme + "://" + Lower(host);
    const bool defaultPort = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
    if (!port.empty() && !defaultPort) {
        origin += ":" + std::string(port);
    }
    return origin;
}

bool ServerLinkAllowed(std::string_view requested, std::string_view pageOrigin, std::string_view allowed,
                       std::string& why) {
    const auto origin = UrlOrigin(requested);
    if (!origin) {
        why = "not a plain http(s) address";
        return false;
    }
    // A page address without a usable origin matches nothing, and the list is still tried.
    if (const auto page = UrlOrigin(pageOrigin); page && *page == *origin) {
        return true;
    }
    while (!allowed.empty()) {
        const std::size_t end = allowed.find_first_of(",;");
        const std::string_view entry = Trim(allowed.substr(0, end));
        // Empty or malformed entries yield no origin and are skipped, so a stray separator does no
        // harm.
        if (const auto listed = UrlOrigin(entry); listed && *listed == *origin) {
            return true;
        }
        // After the last entry the list becomes empty, which ends the loop.
        allowed = end == std::string_view::npos ? std::string_view() : allowed.substr(end + 1);
    }
    why = *origin + " is neither this page's origin nor one the page was built to allow";
    return false;
}

} // namespace halvex
