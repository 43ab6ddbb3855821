// The server without sockets: the same endpoints, methods and refusals as over HTTP, answered in
// the caller's thread.

#include "server/LocalServer.h"

#include "protocol/ByteMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

using namespace halvex::server;

// Each test gets a fresh directory tree, so files or databases left by one test cannot change the
// next one.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. The removal that
        // follows clears what an earlier process with the same id may have left.
        root = std::filesystem::temp_directory_path() / ("halvex-local-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "ads");
        std::ofstream(root / "ads" / "icon.png", std::ios::binary) << "\x89PNG fake";
        // Lies beside ads, not inside it, so it serves both as the target of the path escape and
        // as an unusable database.
        std::ofstream(root / "not-a-db", std::ios::binary) << "plain text, not SQLite";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

TEST_F(LocalServerTest, RoutesMethodsAndTargetsAsTheHttpFrontDoes) {
    std::string error;
    LocalServerConfig config;
    config.staticMounts = {{"/static/ads/", (root / "ads").string()}};
    auto server = LocalServer::Open(config, error);
    ASSERT_TRUE(server) << error;
    // Escapes are decoded before the path is judged: %69 is "i", so icon.png is served, while
    // %2e%2e is ".." and gets 403. %zz is no hex pair, and a target without its leading slash is
    // malformed, so both get 400.
    const struct {
        bool post;
        const char* target;
        int status;
    } cases[] = {
        {false, "/health", 200},
        {false, "/health?probe=1#x", 200},
        {true, "/health", 405},
        {false, "/gamestatic.asmx/GameStaticData20006", 405},
        {true, "/gamestatic.asmx/GameStaticData29999", 404}, // the service's unknown key
        {false, "/static/ads/icon.png", 200},
        {false, "/static/ads/%69con.png", 200},
        {false, "/static/ads/%2e%2e/not-a-db", 403},
        {false, "/nowhere", 404},
        {false, "/static/ads/%zz", 400},
        {false, "health", 400},
        {false, "", 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server->Handle(c.post, c.target, "").status, c.status)
            << (c.post ? "POST " : "GET ") << c.target;
    }
    const Reply picture = server->Handle(false, "/static/ads/icon.png", "");
    EXPECT_EQ(picture.body, "\x89PNG fake");
    EXPECT_EQ(picture.contentType, "image/png");
}

TEST_F(LocalServerTest, AnUnusableConfigOrFileIsAnError) {
    // Initialised by position, so a new or moved member of LocalServerConfig changes what these
    // rows mean.
    const struct {
        LocalServerConfig config;
        const char* mentions;
    } cases[] = {
        {{(root / "not-a-db").string(), 0, "/analytics", {}}, "not-a-db"},
        {{"", 0, "analytics", {}}, "analytics path"},
        {{"", 0, "/analytics", {{"/analytics/x/", (root / "ads").string()}}}, "static prefix"},
        {{"", 0, "/analytics", {{"ads", (root / "ads").string()}}}, "static prefix"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LocalServer::Open(c.config, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST_F(LocalServerTest, AShortJournalStaysShortOverManyWrites) {
    // What a web page writes back after each change: the journal must not grow with the writes.
    auto journalAfter = [&](int journalPages, const std::string& name) {
        std::string error;
        LocalServerConfig config;
        config.dbPath = (root / name).string();
        config.journalPages = journalPages;
        auto server = LocalServer::Open(config, error);
        EXPECT_TRUE(server) << error;
        // ASSERT cannot be used in a lambda that returns a value, so the loop itself checks that
        // the server opened.
        for (int i = 0; server && i < 300; ++i) {
            // For i = 7 the pieces join to {"MainKey":"play","Machine":"m7"}.
            std::string body = R"({"MainKey":"play","Machine":"m)" + std::to_string(i) + R"("})";
            halvex::protocol::MapSend(std::span<char>(body));
            EXPECT_EQ(server->Handle(true, "/analytics", body).status, 200);
        }
        // Measured while the server is still open, because SQLite normally deletes the -wal file
        // when the last connection closes.
        return std::filesystem::file_size(root / (name + "-wal"));
    };
    const auto limited = journalAfter(16, "limited.db");
    // Twice 16 pages of 4096 bytes, that is 131072 bytes.
    EXPECT_LE(limited, 2u * 16 * 4096);
    EXPECT_GT(journalAfter(0, "default.db"), 4 * limited);
}

} // namespace
