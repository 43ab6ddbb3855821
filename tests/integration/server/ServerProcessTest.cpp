// End to end: the halvex-server program on a loopback port, driven over HTTP the way the game
// talks to it, stopped with SIGTERM and started again on the same database.

#include "support/ServerProcess.h"

#include "server/Storage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
        star["NickName"] = "Ana";
        star["RankType"] = 2;
        star["Num"] = 12;
        game.Quest(20005, star);
        Json quest = Identity("player-a");
        quest["rankType"] = 1;
        const Json score = game.Quest(20006, quest);
        EXPECT_EQ(score["RankType"], 1);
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
        EXPECT_EQ(standing.UserRank, 2);
        Tumbrax::GameShadowRequestList opponent;
        ASSERT_TRUE(game.Stream(20010, Tumbrax::GameShadowRequest{"com.halvex.game", "player-a", 1, 1},
                                opponent, status));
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
