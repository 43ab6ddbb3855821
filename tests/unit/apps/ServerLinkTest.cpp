/*
 * Checks the two functions that decide which server a page may talk to. UrlOrigin reduces a URL to
 * scheme, host and port or refuses it, and ServerLinkAllowed compares a requested URL with the
 * page's own origin and a list of further ones. Each test walks a table of independent rows, then
 * adds a case that does not fit the table.
 */
#include "ServerLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Already in the plain form that UrlOrigin returns: lower case, no port, no path.
constexpr char kPage[] = "https://play.halvex.example";

TEST(UrlOrigin, IsSchemeHostAndPortInTheirPlainForm) {
    const struct {
        const char* url;
        // nullopt means the URL must be refused. A default port is dropped even with a leading
        // zero, so ":0443" on https leaves no port, while 8610 on http stays.
        std::optional<std::string> origin;
    } cases[] = {
        {"https://play.halvex.example", "https://play.halvex.example"},
        {"HTTPS://Play.Halvex.EXAMPLE/gamestatic.asmx/GameStaticData", "https://play.halvex.example"},
        {"http://127.0.0.1:8610?x=1", "http://127.0.0.1:8610"},
        {"http://a.example:80/", "http://a.example"},
        {"https://a.example:443#top", "https://a.example"},
        {"https://a.example:0443", "https://a.example"},
        {"http://[::1]:8610/", "http://[::1]:8610"},
        {"http://[::1]", "http://[::1]"},
        // Refused: no host, credentials, characters read differently, other schemes, bad ports.
        {"", std::nullopt},
        {"http://", std::nullopt},
        {"//evil.example", std::nullopt},
        {"javascript:alert(1)//", std::nullopt},
        {"ftp://a.example", std::nullopt},
        {"https://play.halvex.example@evil.example", std::nullopt},
        {"https://evil.example\\@play.halvex.example", std::nullopt},
        {"https://evil.example\\.play.halvex.example", std::nullopt},
        {"https://evil.example /", std::nullopt},
        {"https://a.example\t", std::nullopt},
        {"https://a.example:", std::nullopt},
        {"https://a.example:80a", std::nullopt},
        {"https://a.example:123456", std::nullopt},
        {"http://[::1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(halvex::UrlOrigin(c.url), c.origin) << c.url;
    }
    // 18 characters plus 3000 make 3018. The same host with a short path gives an origin, so here
    // the length alone causes the refusal.
    EXPECT_EQ(halvex::UrlOrigin("https://a.example/" + std::string(3000, 'x')), std::nullopt);
}

TEST(ServerLinkAllowed, OnlyThePagesOwnOriginAndTheBuiltInListPass) {
    const struct {
        const char* requested;
        // Entries are separated by ';' or ',' and may have spaces around them or a trailing slash.
        // Empty and malformed entries match nothing.
        const char* allowed; ///< the list the page was built with
        bool pass;
    } cases[] = {
        {"https://play.halvex.example", "", true},
        {"https://PLAY.halvex.example:443/", "", true},
        {"https://play.halvex.example/gamestatic.asmx/GameStaticData", "", true},
        {"https://rank.halvex.example", "https://rank.halvex.example", true},
        {"http://10.0.0.5:8610", "https://rank.halvex.example; http://10.0.0.5:8610", true},
        {"http://10.0.0.5:8610", "https://rank.halvex.example,http://10.0.0.5:8610/", true},
        // The page's origin differs in scheme or port; a listed host under another name or port.
        {"http://play.halvex.example", "", false},
        {"https://play.halvex.example:8443", "", false},
        {"https://evil.example", "", false},
        {"https://play.halvex.example.evil.example", "", false},
        {"https://evil.example/?https://play.halvex.example", "", false},
        {"https://play.halvex.example@evil.example", "", false},
        {"https://rank.halvex.example:444", "https://rank.halvex.example", false},
        {"http://rank.halvex.example", "https://rank.halvex.example", false},
        {"https://evil.example", "not an origin;;", false},
        {"file:///etc/passwd", "", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(halvex::ServerLinkAllowed(c.requested, kPage, c.allowed, why), c.pass)
            << c.requested << " with \"" << c.allowed << "\"";
        // The reason is tested both ways: it stays empty on a pass and must be filled on a
        // refusal.
        EXPECT_EQ(why.empty(), c.pass) << c.requested;
    }
    // A page opened from a file has no origin of its own (the browser calls it "null").
    std::string why;
    // This URL passes in the first row of the table, so the refusal comes from the page origin
    // "null".
    EXPECT_FALSE(halvex::ServerLinkAllowed("https://play.halvex.example", "null", "", why));
    EXPECT_NE(why.find("https://play.halvex.example"), std::string::npos) << why;
}

} // namespace
