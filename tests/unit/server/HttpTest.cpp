#include "server/GameServer.h"
#include "server/Storage.h"
#include "server/protocol/ByteMap.h"
#include "server/protocol/Nrbf.h"
#include "unit/server/Named.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace halvex::server;
using halvex::test::Named;
using Json = nlohmann::json;

std::string Mapped(const Json& body) {
    std::string text = body.dump();
    halvex::protocol::MapSend(std::span<char>(text));
    return text;
}

Json Unmapped(std::string raw) {
    halvex::protocol::MapRecv(std::span<char>(raw));
    return raw.size() >= 4 ? Json::parse(raw.substr(4), nullptr, false) : Json();
}

std::string Path(int key) {
    return Named("/gamestatic.asmx/GameStaticData", key);
}

std::unique_ptr<GameServer> StartServer(const std::string& db = "",
                                        const std::string& analytics = "/analytics") {
    ServerConfig config;
    config.dbPath = db;
    config.analyticsPath = analytics;
    std::string error;
    auto server = GameServer::Start(config, error);
    EXPECT_TRUE(server) << error;
    return server;
}

// A client that sends each request at once (without TCP_NODELAY, headers and body wait on delayed
// acknowledgements for tens of milliseconds).
std::unique_ptr<httplib::Client> Connect(int port) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_tcp_nodelay(true);
    client->set_keep_alive(true);
    return client;
}

class TempDir {
public:
    explicit TempDir(const std::string& name) : m_path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

TEST(GameServerHttp, ServesTheGameEndpointAnalyticsAndHealth) {
    auto server = StartServer("", "/ic/collect");
    ASSERT_TRUE(server);
    EXPECT_GT(server->Port(), 0);
    EXPECT_EQ(server->BaseUrl(), Named("http://127.0.0.1:", server->Port()));
    auto connection = Connect(server->Port());
    httplib::Client& client = *connection;

    auto res =
        client.Post(Path(20008).c_str(), Mapped({{"KindID", 4}, {"Machine", "m1"}, {"NickName", "Zed"}}),
                    "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Unmapped(res->body)["NickName"], "Zed");

    res =
        client.Post("/ic/collect", Mapped({{"MainKey", "GameLogin"}, {"Dic", Json::object()}}), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    res = client.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "ok\nrecords: sqlite in memory: ok"); // the verdict, then each backend

    res = client.Post("/elsewhere", "x", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = client.Post(Path(20099).c_str(), "x", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = client.Get(Path(20006).c_str());
    ASSERT_TRUE(res);
    EXPECT_GE(res->status, 400);
}

TEST(GameServerHttp, OversizedAndBrokenBodiesAreRefusedAndServingGoesOn) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    auto connection = Connect(server->Port());
    httplib::Client& client = *connection;
    auto res =
        client.Post(Path(20006).c_str(), std::string(1024 * 1024 + 1, 'x'), "application/octet-stream");
    if (res) { // the server may close the connection before the client finishes sending
        EXPECT_EQ(res->status, 413);
    }
    res = client.Post(Path(20009).c_str(), "\x00\x01garbage", "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    res = Connect(server->Port())
              ->Post(Path(20006).c_str(), Mapped({{"KindID", 4}, {"Machine", "m1"}, {"rankType", 1}}),
                     "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Unmapped(res->body)["UserRank"], 999);
}

TEST(GameServerHttp, ABusyPortIsAnError) {
    auto first = StartServer();
    ASSERT_TRUE(first);
    ServerConfig config;
    config.port = first->Port();
    std::string error;
    EXPECT_EQ(GameServer::Start(config, error), nullptr);
    EXPECT_NE(error.find(std::to_string(first->Port())), std::string::npos) << error;
}

TEST(GameServerHttp, ConcurrentClientsSeeConsistentRanks) {
    TempDir dir("halvex-http-concurrent");
    auto server = StartServer(dir.File("server.db"));
    ASSERT_TRUE(server);
    constexpr int kClients = 8;
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            auto connection = Connect(server->Port());
            httplib::Client& client = *connection;
            for (int i = 0; i < kEach; ++i) {
                const std::string machine = Named("c", c, i);
                auto up = client.Post(Path(20005).c_str(),
                                      Mapped({{"KindID", 4},
                                              {"Machine", machine},
                                              {"NickName", "n"},
                                              {"RankType", 1},
                                              {"Num", c * kEach + i}}),
                                      "application/octet-stream");
                auto q = client.Post(Path(20006).c_str(),
                                     Mapped({{"KindID", 4}, {"Machine", machine}, {"rankType", 1}}),
                                     "application/octet-stream");
                if (!up || up->status != 200 || !q || q->status != 200 || Unmapped(q->body)["UserRank"] < 1) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    auto connection = Connect(server->Port());
    httplib::Client& client = *connection;
    auto q = client.Post(Path(20006).c_str(), Mapped({{"KindID", 4}, {"Machine", "c0-0"}, {"rankType", 1}}),
                         "application/octet-stream");
    ASSERT_TRUE(q);
    const Json list = Unmapped(q->body);
    EXPECT_EQ(list["UserRank"], kClients * kEach);
    EXPECT_EQ(list["list"].size(), 50u);
    EXPECT_EQ(list["list"][0]["Num"], kClients * kEach - 1.0);
}

// Stopping while uploads are in flight: every upload that was answered 200 is in the file.
TEST(GameServerHttp, StopFinishesRequestsInFlightAndLosesNoWrite) {
    TempDir dir("halvex-http-stop");
    const std::string db = dir.File("server.db");
    auto server = StartServer(db);
    ASSERT_TRUE(server);
    const int port = server->Port();
    std::atomic<bool> go{true};
    std::vector<std::vector<std::string>> acknowledged(4);
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) {
        threads.emplace_back([&, c] {
            auto connection = Connect(port);
            httplib::Client& client = *connection;
            client.set_connection_timeout(1);
            for (int i = 0; go && i < 100000; ++i) {
                const std::string machine = Named("s", c, i);
                auto res = client.Post(Path(20008).c_str(),
                                       Mapped({{"KindID", 4}, {"Machine", machine}, {"NickName", "Nick"}}),
                                       "application/octet-stream");
                if (!res) {
                    break; // the server is gone
                }
                if (res->status == 200) {
                    acknowledged[static_cast<std::size_t>(c)].push_back(machine);
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server->Stop();
    go = false;
    for (std::thread& t : threads) {
        t.join();
    }
    server.reset();
    std::string error;
    auto storage = OpenSqliteStorage(db, error);
    ASSERT_TRUE(storage) << error;
    std::size_t total = 0;
    for (const auto& list : acknowledged) {
        for (const std::string& machine : list) {
            bool ok = false;
            ASSERT_TRUE(storage->FindPlayer(machine, ok).has_value())
                << machine << " was acknowledged but lost";
            ++total;
        }
    }
    EXPECT_GT(total, 0u);
}

} // namespace
