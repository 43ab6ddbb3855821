#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvex {

/// "scheme://host[:port]" of an http(s) address, scheme and host in lower case and the scheme's
/// default port left out; nullopt for an address without a host, with credentials ("user@"), or
/// with characters a browser reads differently from us (backslashes, spaces, control characters).
std::optional<std::string> UrlOrigin(std::string_view url);

/// Whether a link may point the web page at the game server `requested` (the page's "server"
/// parameter): only when its origin is the page's own (`pageOrigin`) or one of `allowed` (origins
/// fixed when the page was built, separated by ',' or ';'); otherwise false with the reason in `why`.
bool ServerLinkAllowed(std::string_view requested, std::string_view pageOrigin, std::string_view allowed,
                       std::string& why);

} // namespace halvex
