/*
 * Checks that StaticFiles hands out files from one folder and refuses paths that lead out of it,
 * first by calling Get and then over HTTP through a running GameServer. The fixture puts a real
 * file outside the served folder, so a refusal is tested against something that could be read. The
 * last test needs no files and checks which mount prefixes stop the server from starting.
 */
#include "server/StaticFiles.h"

#include "server/GameServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace halvex::server;

// A folder of served files beside a secret that must never be served.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; the removal clears
        // what an earlier process with the same id may have left.
        root = std::filesystem::temp_directory_path() / ("halvex-static-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "served" / "ads");
        Write(root / "served" / "ads" / "icon.png", "\x89PNG fake");
        Write(root / "served" / "notes.txt", "hello");
        Write(root / "secret.txt", "do not serve");
        // Both links lie inside the served folder but lead out of it. "up/secret.txt" has no ".."
        // in it, so looking at the path text is not enough to refuse it.
        std::filesystem::create_directory_symlink(root, root / "served" / "up");
        std::filesystem::create_symlink(root / "secret.txt", root / "served" / "leak.txt");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path root;
};

TEST_F(StaticFilesTest, ServesFilesInsideTheFolderOnly) {
    StaticFiles files(root / "served");
    const Reply good = files.Get("ads/icon.png");
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, "\x89PNG fake");
    EXPECT_EQ(good.contentType, "image/png");
    EXPECT_EQ(files.Get("notes.txt").contentType, "text/plain; charset=utf-8");

    struct Case {
        const char* path;
        int status;
    };
    // A well-formed path with no file behind it, or with a folder, gets 404. A path refused for
    // its form or its target gets 403, even "./notes.txt", which would end inside the folder.
    for (const Case& c :
         {Case{"ads/missing.png", 404}, Case{"ads", 404}, Case{"../secret.txt", 403},
          Case{"ads/../../secret.txt", 403}, Case{"./notes.txt", 403}, Case{"ads//icon.png", 403},
          Case{"/etc/passwd", 403}, Case{"ads\\icon.png", 403}, Case{"C:/x", 403}, Case{"up/secret.txt", 403},
          Case{"leak.txt", 403}, Case{"", 403}}) {
        const Reply r = files.Get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body.find("do not serve"), std::string::npos) << c.path;
    }
    // No such file exists, so 403 instead of 404 shows that the length rule decides first.
    EXPECT_EQ(files.Get(std::string(StaticFiles::kMaxPathBytes + 1, 'a')).status, 403);
    EXPECT_EQ(StaticFiles(root / "nowhere").Get("notes.txt").status, 404);
}

TEST_F(StaticFilesTest, TheServerMountsTheFolderAndRefusesTraversalOverHttp) {
    ServerConfig config;
    // Only the ads folder is mounted, so notes.txt one level up counts as outside here, although
    // the previous test serves it.
    config.staticMounts = {{"/static/ads/", (root / "served" / "ads").string()}};
    std::string error;
    auto server = GameServer::Start(config, error);
    ASSERT_TRUE(server) << error;
    httplib::Client client("127.0.0.1", server->Port());

    auto good = client.Get("/static/ads/icon.png");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(good->body, "\x89PNG fake");
    EXPECT_EQ(good->get_header_value("Content-Type"), "image/png");

    auto missing = client.Get("/static/ads/nothing.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    // Sent as they stand (the client does not normalise), raw and percent-encoded.
    for (const char* path : {"/static/ads/../notes.txt", "/static/ads/%2e%2e/notes.txt",
                             "/static/ads/..%2fnotes.txt", "/static/ads/%2e%2e%2f%2e%2e%2fsecret.txt"}) {
        auto r = client.Get(path);
        ASSERT_TRUE(r) << path;
        // The exact status is left open; what matters is that the request fails and that neither
        // file's text is in the body.
        EXPECT_GE(r->status, 400) << path;
        EXPECT_EQ(r->body.find("hello"), std::string::npos) << path;
        EXPECT_EQ(r->body.find("do not serve"), std::string::npos) << path;
    }
    server->Stop();
}

TEST(StaticMounts, APrefixThatIsNotAFolderOrClashesIsRefused) {
    // The last two prefixes have the right form, so they are refused for the clash alone. The
    // folder "." exists, and the error text must name the prefix as the cause.
    for (const char* prefix :
         {"static", "/static", "/", "//x/", "/a/../b/", "/gamestatic.asmx/GameStaticData/", "/analytics/"}) {
        ServerConfig config;
        config.staticMounts = {{prefix, "."}};
        std::string error;
        EXPECT_FALSE(GameServer::Start(config, error)) << prefix;
        EXPECT_NE(error.find("static prefix"), std::string::npos) << prefix;
    }
}

} // namespace
