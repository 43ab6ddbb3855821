// End to end: the halvex-server program on a loopback port, driven over HTTP the way the game
// talks to it, stopped with SIGTERM and started again on the same database.

#include "support/ServerProcess.h"

#include "protocol/ByteMap.h"
#include "server/Storage.h"
#include "support/RawHttp.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

using Json = nlohmann::ordered_json;

using halvex::test::GameClient;
using Game = GameClient;

// The program under test on a SQLite database.
struct ServerProcess : halvex::test::ServerProcess {
    explicit ServerProcess(const std::string& db)
        : halvex::test::ServerProcess(HALVEX_SERVER_EXE, {"--db", db, "--log-level", "info"}) {}
};

Json Identity(const std::string& machine) {
    return GameClient::Identity(machine);
}

std::vector<Tumbrax::AFrameDate> Frames(int n) {
    return GameClient::Frames(n);
}

TEST(ServerProcess, PlaysStopsOnSigtermAndKeepsEverything) {
    const auto dir = std::filesystem::temp_directory_path() / "halvex-server-process";
    // The folder's name is fixed, and a failed ASSERT returns before the removal at the end. Old
    // scores left in the database would change the ranks expected below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "server.db").string();
    {
        ServerProcess server(db);
        ASSERT_GT(server.Port(), 0) << server.Log();
        Game game(server.Port());
        EXPECT_EQ(game.Health(), 200);

        // Identity changes are confirmed.
        Json nick = Identity("player-a");
        nick["NickName"] = "Ana";
        EXPECT_EQ(game.Quest(20008, nick)["NickName"], "Ana");
        Json country = Identity("player-a");
        country["CountryID"] = 5;
        EXPECT_EQ(game.Quest(20007, country)["CountryID"], 5);

        // Scores and stars, then the chain Score -> Star -> Racing.
        for (const auto& [machine, score] : {std::pair{"player-a", 420.0}, std::pair{"player-b", 990.0}}) {
            Json up = Identity(machine);
            up["NickName"] = machine;
            up["RankType"] = 1;
            up["Num"] = score;
            game.Quest(20005, up);
        }
        Json star = Identity("player-a");
        // The score upload above carried "player-a" as the name, yet the score reply below is
        // expected to say "Ana", the name sent in the rename and again here.
        star["NickName"] = "Ana";
        star["RankType"] = 2;
        star["Num"] = 12;
        game.Quest(20005, star);
        Json quest = Identity("player-a");
        // Requests spell this key with a small r, while uploads and replies use "RankType"; JSON
        // keys are case-sensitive.
        quest["rankType"] = 1;
        const Json score = game.Quest(20006, quest);
        EXPECT_EQ(score["RankType"], 1);
        // 420 against player-b's 990 makes player-a second.
        EXPECT_EQ(score["UserRank"], 2);
        EXPECT_EQ(score["UserNickName"], "Ana");
        quest["rankType"] = 2;
        EXPECT_EQ(game.Quest(20006, quest)["UserRank"], 1);

        // A racing upload answered with the standing; another player's run comes back as the opponent.
        int status = 0;
        Tumbrax::GameUserChapterRankInfo standing;
        ASSERT_TRUE(game.Stream(
            20009, Tumbrax::GameShadow{"com.halvex.game", "player-b", 4, 2, 1, 1, 2400, Frames(130)},
            standing, status))
            << status;
        EXPECT_EQ(standing, (Tumbrax::GameUserChapterRankInfo{1, 2400, 1, 1}));
        ASSERT_TRUE(game.Stream(
            20009, Tumbrax::GameShadow{"com.halvex.game", "player-a", 4, 1, 1, 1, 3000, Frames(160)},
            standing, status));
        // The faster run, 2400, was uploaded first, so 3000 comes second.
        EXPECT_EQ(standing.UserRank, 2);
        Tumbrax::GameShadowRequestList opponent;
        ASSERT_TRUE(game.Stream(20010, Tumbrax::GameShadowRequest{"com.halvex.game", "player-a", 1, 1},
                                opponent, status));
        // Car 2 and 130 frames are from player-b's upload. player-a's own run has car 1 and 160
        // frames, so a reply with the wrong run would fail here.
        EXPECT_EQ(opponent.CarID, 2);
        EXPECT_EQ(opponent.by, Frames(130));
        quest["rankType"] = 3;
        EXPECT_EQ(game.Quest(20013, quest)["UserRank"], 2);

        // Bad input: refused, logged, and the server goes on.
        Json bad = Identity("player-a");
        bad["NickName"] = "a\u0001b";
        game.Quest(20008, bad, &status);
        EXPECT_EQ(status, 400);
        EXPECT_EQ(game.Health(), 200);

        for (const char* key : {"GameLogin", "gamelogin", "play"}) {
            EXPECT_EQ(game.Analytics({{"PackageName", "com.halvex.game"},
                                      {"TypeID", 4},
                                      {"Machine", "player-a"},
                                      {"MainKey", key},
                                      {"SubKey", ""},
                                      {"Dic", Json::object()}}),
                      200);
        }
        // Comes before the log checks because it also gathers the last output.
        EXPECT_EQ(server.Terminate(), 0) << server.Log();
        EXPECT_NE(server.Log().find("refused (400): 20008: nickname has a control character"),
                  std::string::npos)
            << server.Log();
        EXPECT_NE(server.Log().find("server: stopped"), std::string::npos) << server.Log();
    }
    {
        // The analytics records are in the file, in the order they arrived.
        std::string error;
        auto storage = halvex::server::OpenSqliteStorage(db, error);
        ASSERT_TRUE(storage) << error;
        std::vector<halvex::server::AnalyticsRecord> records;
        ASSERT_TRUE(storage->ReadAnalytics(0, 10, records));
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(Json::parse(records[0].body)["MainKey"], "GameLogin");
        EXPECT_EQ(Json::parse(records[2].body)["MainKey"], "play");
    }
    {
        // A new process gets a new port, hence the new Game. Nothing is uploaded in this block, so
        // all it reads must come from the database: the ranks, country 5, the names and the stored
        // run.
        ServerProcess server(db);
        ASSERT_GT(server.Port(), 0) << server.Log();
        Game game(server.Port());
        Json quest = Identity("player-a");
        quest["rankType"] = 1;
        const Json score = game.Quest(20006, quest);
        EXPECT_EQ(score["UserRank"], 2);
        EXPECT_EQ(score["UserCountryID"], 5);
        ASSERT_EQ(score["list"].size(), 2u);
        EXPECT_EQ(score["list"][0]["NickName"], "player-b");
        quest["rankType"] = 3;
        EXPECT_EQ(game.Quest(20013, quest)["UserRank"], 2);
        int status = 0;
        Tumbrax::GameShadowRequestList opponent;
        EXPECT_TRUE(game.Stream(20010, Tumbrax::GameShadowRequest{"com.halvex.game", "player-a", 1, 1},
                                opponent, status));
        EXPECT_EQ(server.Terminate(), 0) << server.Log();
    }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// Writes from many clients share commits; killing the server mid-stream must still keep every
// upload it acknowledged.
TEST(ServerProcess, EveryAcknowledgedUploadSurvivesAKill) {
    const auto dir = std::filesystem::temp_directory_path() / "halvex-server-kill";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "server.db").string();
    constexpr int kClients = 16;
    std::vector<std::vector<std::string>> acked(kClients);
    {
        ServerProcess server(db);
        ASSERT_GT(server.Port(), 0) << server.Log();
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                Game game(server.Port());
                for (int i = 0; !stop && i < 100000; ++i) {
                    const std::string machine = "kill-" + std::to_string(c) + "-" + std::to_string(i);
                    Json up = Identity(machine);
                    up["NickName"] = "";
                    up["RankType"] = 1;
                    up["Num"] = i;
                    int status = 0;
                    game.Quest(20005, up, &status);
                    if (status != 200) {
                        return; // the server is gone
                    }
                    acked[static_cast<std::size_t>(c)].push_back(machine);
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        server.Kill();
        stop = true;
        for (std::thread& t : clients) {
            t.join();
        }
    }
    std::string error;
    auto storage = halvex::server::OpenSqliteStorage(db, error);
    ASSERT_TRUE(storage) << error;
    std::size_t total = 0;
    for (const auto& machines : acked) {
        for (const std::string& machine : machines) {
            bool ok = false;
            EXPECT_TRUE(storage->FindPlayer(machine, ok).has_value()) << machine;
            ++total;
        }
    }
    EXPECT_GT(total, 0u);
    storage.reset();
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

std::string Gunzip(const std::string& gz) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        return {};
    }
    std::string out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string("(broken gzip)");
}

// The exit status and output of halvex-server with `args` that must stop it before it serves.
std::pair<int, std::string> RunRefused(const std::string& args) {
    FILE* p = ::popen(
        (std::string(HALVEX_SERVER_EXE) + " --listen 127.0.0.1:0 --memory " + args + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[512];
    while (p && std::fgets(buffer, sizeof buffer, p)) {
        out += buffer;
    }
    const int status = p ? ::pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class WebGame : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("halvex-web-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "site" / "sub");
        for (int i = 0; i < 20000; ++i) {
            wasm += std::string("\0asm", 4) + std::to_string(i % 97);
        }
        Write("site/halvex.html", "<!doctype html><title>Halvex</title>");
        Write("site/halvex.wasm", wasm);
        Write("site/sub/notes.json", "{}");
        Write("secret.txt", "do not serve");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
    }
    std::filesystem::path root;
    std::string wasm;
};

TEST_F(WebGame, TheServerServesTheBuiltGameCompressedAndRevalidated) {
    halvex::test::ServerProcess server(HALVEX_SERVER_EXE, {"--memory", "--web", (root / "site").string()});
    ASSERT_GT(server.Port(), 0) << server.Log();
    httplib::Client client("127.0.0.1", server.Port());

    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>Halvex</title>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");

    // Compressed for a browser that takes gzip, and the same bytes once inflated (read raw: the test
    // client would inflate it itself).
    halvex_test::RawHttp raw(server.Port());
    auto get = [&raw](const std::string& fields) {
        EXPECT_TRUE(raw.Send("GET /halvex.wasm HTTP/1.1\r\nHost: t\r\n" + fields + "\r\n"));
        return raw.Read().value_or(halvex_test::RawReply{});
    };
    const auto packed = get("Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(packed.status, 200);
    EXPECT_EQ(packed.Header("Content-Type"), "application/wasm");
    EXPECT_EQ(packed.Header("Content-Encoding"), "gzip");
    EXPECT_EQ(packed.Header("Vary"), "Accept-Encoding");
    EXPECT_LT(packed.body.size(), wasm.size() / 4);
    EXPECT_TRUE(Gunzip(packed.body) == wasm);
    for (const char* refuses : {"", "Accept-Encoding: identity\r\n", "Accept-Encoding: gzip;q=0\r\n"}) {
        const auto plain = get(refuses);
        EXPECT_EQ(plain.Header("Content-Encoding"), "") << refuses;
        EXPECT_TRUE(plain.body == wasm) << refuses;
    }

    // An unchanged file costs a 304; a rebuilt one is sent again.
    const std::string tag = packed.Header("ETag");
    EXPECT_EQ(packed.Header("Cache-Control"), "no-cache");
    const auto same = get("If-None-Match: " + tag + "\r\nAccept-Encoding: gzip\r\n");
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    Write("site/halvex.wasm", wasm + "more");
    const auto rebuilt = get("If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(rebuilt.status, 200);
    EXPECT_TRUE(rebuilt.body == wasm + "more");
    EXPECT_TRUE(Gunzip(get("Accept-Encoding: gzip\r\n").body) == wasm + "more") << "compressed anew";

    EXPECT_EQ(client.Get("/sub/notes.json")->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(client.Get("/missing.js")->status, 404);
    for (const char* outside : {"/../secret.txt", "/%2e%2e/secret.txt", "/sub/../../secret.txt"}) {
        auto refused = client.Get(outside);
        ASSERT_TRUE(refused) << outside;
        EXPECT_EQ(refused->status, 403) << outside;
        EXPECT_EQ(refused->body.find("do not serve"), std::string::npos) << outside;
    }
    // The server's own endpoints come first.
    EXPECT_EQ(client.Get("/health")->status, 200);
    EXPECT_EQ(server.Terminate(), 0) << server.Log();

    // A mistyped folder stops the server at once, with the reason.
    const auto [status, out] = RunRefused("--web " + (root / "nowhere").string());
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("is not a folder"), std::string::npos) << out;
}

TEST_F(WebGame, OnlyTheListedOriginsMayCallTheServerFromAPage) {
    // An analytics record as the game sends it, through the byte tables.
    std::string analytics = R"({"PackageName":"com.halvex.game","TypeID":4,"Machine":"web",)"
                            R"("MainKey":"GameLogin","SubKey":"","Dic":{}})";
    halvex::protocol::MapSend(std::span<char>(analytics));
    auto preflight = [](httplib::Client& client, const std::string& origin, const char* method = "POST") {
        return client.Options("/analytics", {{"Origin", origin},
                                             {"Access-Control-Request-Method", method},
                                             {"Access-Control-Request-Headers", "content-type"}});
    };
    {
        halvex::test::ServerProcess server(HALVEX_SERVER_EXE, {"--memory", "--web", (root / "site").string(),
                                                               "--cors-origin", "https://Play.Example.org/",
                                                               "--cors-origin", "http://127.0.0.1:8080"});
        ASSERT_GT(server.Port(), 0) << server.Log();
        httplib::Client client("127.0.0.1", server.Port());

        auto allowed = preflight(client, "https://play.example.org");
        ASSERT_TRUE(allowed);
        EXPECT_EQ(allowed->status, 204);
        EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://play.example.org");
        EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Methods"), "POST");
        EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
        EXPECT_FALSE(allowed->has_header("Access-Control-Allow-Credentials"));
        EXPECT_EQ(allowed->get_header_value("Vary"), "Origin");

        auto post = client.Post("/analytics", {{"Origin", "http://127.0.0.1:8080"}}, analytics,
                                "application/octet-stream");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 200);
        EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
        auto file = client.Get("/halvex.html", {{"Origin", "https://play.example.org"}});
        EXPECT_EQ(file->get_header_value("Access-Control-Allow-Origin"), "https://play.example.org");

        // Anything but an exact listed origin is never echoed back.
        for (const char* other :
             {"https://evil.example", "https://play.example.org.evil.example", "http://play.example.org",
              "https://play.example.org:444", "null", "http://127.0.0.1:80800", "http://127.0.0.1"}) {
            auto refused = preflight(client, other);
            ASSERT_TRUE(refused) << other;
            EXPECT_EQ(refused->status, 403) << other;
            EXPECT_FALSE(refused->has_header("Access-Control-Allow-Origin")) << other;
            auto sent = client.Post("/analytics", {{"Origin", other}}, analytics, "application/octet-stream");
            ASSERT_TRUE(sent) << other;
            EXPECT_FALSE(sent->has_header("Access-Control-Allow-Origin")) << other;
        }
        // A listed origin asking for a method the path does not answer.
        EXPECT_EQ(preflight(client, "https://play.example.org", "DELETE")->status, 403);
        EXPECT_EQ(server.Terminate(), 0) << server.Log();
        EXPECT_NE(server.Log().find("origin not allowed: \"https://evil.example\""), std::string::npos)
            << server.Log();
    }
    {
        // Without the flag the server sends no cross-origin header at all.
        halvex::test::ServerProcess server(HALVEX_SERVER_EXE, {"--memory"});
        ASSERT_GT(server.Port(), 0) << server.Log();
        httplib::Client client("127.0.0.1", server.Port());
        auto asked = preflight(client, "https://play.example.org");
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->status, 405);
        auto post = client.Post("/analytics", {{"Origin", "https://play.example.org"}}, analytics,
                                "application/json");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 200);
        for (const auto& [name, value] : post->headers) {
            EXPECT_EQ(name.find("Access-Control"), std::string::npos) << name;
            EXPECT_NE(name, "Vary");
        }
    }
    for (const char* bad :
         {"'*'", "null", "https://a.example/path", "ftp://a.example", "https://user@a.example",
          "https://a.example:0", "https://a.example:99999", "https://"}) {
        const auto [status, out] = RunRefused(std::string("--cors-origin ") + bad);
        EXPECT_EQ(status, 2) << bad;
        EXPECT_NE(out.find("--cors-origin: the origin"), std::string::npos) << out;
    }
}

} // namespace
