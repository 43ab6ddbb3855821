// Several halvex-server instances on one PostgreSQL database with their rankings in one Redis, as
// behind a load balancer: every instance answers the same ranks and lists, an instance killed
// mid-stream loses nothing it acknowledged, and a Redis restarted empty is rebuilt from the records.

#include "support/ServerProcess.h"
#include "support/ServiceProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using halvex::test::GameClient;
using Json = GameClient::Json;

constexpr int kInstances = 3;
constexpr int kPlayers = 240;
constexpr int kRounds = 4;
constexpr int kThreads = 6;

std::string Machine(int player) {
    return "scale-" + std::to_string(player);
}

// Player p's score in round r: rising every round, distinct between players, so the expected order
// needs no tie rule.
double Score(int player, int round) {
    return round * 100000.0 + player;
}

class ServerAtScale : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_pg = halvex::test::PostgresCluster::Start(error);
        ASSERT_TRUE(m_pg) << error;
        ASSERT_TRUE(m_pg->CreateDatabase("scale", error)) << error;
        m_redis = halvex::test::RedisServer::Start(error);
        ASSERT_TRUE(m_redis) << error;
        for (int i = 0; i < kInstances; ++i) {
            m_servers.push_back(std::make_unique<halvex::test::ServerProcess>(
                HALVEX_SERVER_EXE, std::vector<std::string>{"--db", m_pg->Url("scale"), "--ranks",
                                                            m_redis->Url(), "--log-level", "info"}));
            ASSERT_GT(m_servers.back()->Port(), 0) << m_servers.back()->Log();
            m_ports.push_back(m_servers.back()->Port());
        }
    }

    // Sends until an instance acknowledges (200), moving on to the next instance when one is gone
    // or busy (503 while the rankings are rebuilt), for up to 15 s; the status of the last try.
    int Send(std::vector<std::unique_ptr<GameClient>>& clients, int first, int key, const Json& body,
             Json* reply = nullptr) {
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (int attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt) {
            const int i = (first + attempt) % kInstances;
            if (!m_alive[i]) {
                continue;
            }
            const Json answer = clients[i]->Quest(key, body, &status);
            if (status == 200) {
                if (reply) {
                    *reply = answer;
                }
                return status;
            }
            if (status == -1) {
                clients[i] = std::make_unique<GameClient>(m_ports[i]); // a fresh connection next time
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status;
    }

    std::unique_ptr<halvex::test::PostgresCluster> m_pg;
    std::unique_ptr<halvex::test::RedisServer> m_redis;
    std::vector<std::unique_ptr<halvex::test::ServerProcess>> m_servers;
    std::vector<int> m_ports;
    std::atomic<bool> m_alive[kInstances] = {true, true, true};
};

TEST_F(ServerAtScale, InstancesAgreeAndSurviveAKilledInstanceAndAnEmptiedRedis) {
    std::mutex mutex;
    std::map<int, double> acked; // the best each player was told was stored
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    const int total = kPlayers * kRounds;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<GameClient>> clients;
            for (int port : m_ports) {
                clients.push_back(std::make_unique<GameClient>(port));
            }
            for (int round = 0; round < kRounds; ++round) {
                for (int p = t; p < kPlayers; p += kThreads) {
                    Json up = GameClient::Identity(Machine(p));
                    up["NickName"] = Machine(p);
                    up["RankType"] = 1;
                    up["Num"] = Score(p, round);
                    const int upStatus = Send(clients, p + round, 20005, up);
                    if (upStatus == 200) {
                        std::lock_guard lock(mutex);
                        acked[p] = std::max(acked[p], Score(p, round));
                    } else {
                        ADD_FAILURE() << "upload of " << Machine(p) << ": " << upStatus;
                        ++failed;
                    }
                    Json quest = GameClient::Identity(Machine(p));
                    quest["rankType"] = 1;
                    const int rankStatus = Send(clients, p + round + 1, 20006, quest);
                    if (rankStatus != 200) {
                        ADD_FAILURE() << "rank of " << Machine(p) << ": " << rankStatus;
                        ++failed;
                    }
                    ++done;
                }
            }
        });
    }
    // Mid-stream: one instance dies without warning; later Redis comes back empty.
    while (done < total / 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_alive[2] = false;
    m_servers[2]->Kill();
    while (done < 2 * total / 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string error;
    EXPECT_TRUE(m_redis->Restart(error)) << error; // the threads are joined either way
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(failed, 0) << "requests that no instance answered";
    ASSERT_EQ(static_cast<int>(acked.size()), kPlayers);

    // Every acknowledged best is stored, and both live instances give the same, right answers.
    std::vector<std::map<int, Json>> answers(2);
    for (int i = 0; i < 2; ++i) {
        GameClient client(m_ports[i]);
        for (int p = 0; p < kPlayers; ++p) {
            Json quest = GameClient::Identity(Machine(p));
            quest["rankType"] = 1;
            int status = 0;
            answers[i][p] = client.Quest(20006, quest, &status);
            ASSERT_EQ(status, 200) << m_servers[i]->Log();
        }
    }
    std::vector<double> bests;
    for (int p = 0; p < kPlayers; ++p) {
        const double best = answers[0][p]["UserNum"].get<double>();
        EXPECT_GE(best, acked[p]) << Machine(p);
        bests.push_back(best);
    }
    for (int p = 0; p < kPlayers; ++p) {
        const auto ahead = std::count_if(bests.begin(), bests.end(), [&](double b) { return b > bests[p]; });
        EXPECT_EQ(answers[0][p]["UserRank"], ahead + 1) << Machine(p);
        EXPECT_EQ(answers[1][p]["UserRank"], answers[0][p]["UserRank"]) << Machine(p);
        EXPECT_EQ(answers[1][p]["list"], answers[0][p]["list"]) << Machine(p);
    }
    EXPECT_EQ(answers[0][0]["list"].size(), 50u);
    EXPECT_EQ(answers[0][0]["list"][0]["Num"], *std::max_element(bests.begin(), bests.end()));

    // The emptied Redis was noticed and rebuilt, not silently trusted.
    std::string logs;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_servers[i]->Terminate(), 0);
        logs += m_servers[i]->Log();
    }
    EXPECT_NE(logs.find("rankings recovered in redis"), std::string::npos) << logs;
}

// PostgreSQL going away: requests answer 503 (nothing acknowledged that is not stored), and the
// same instance serves again once the database is back, without a restart.
TEST_F(ServerAtScale, AnInstanceRidesOutADatabaseRestart) {
    GameClient client(m_ports[0]);
    Json up = GameClient::Identity("outage");
    up["NickName"] = "";
    up["RankType"] = 1;
    up["Num"] = 10;
    int status = 0;
    client.Quest(20005, up, &status);
    ASSERT_EQ(status, 200);

    m_pg->Stop();
    up["Num"] = 20;
    GameClient during(m_ports[0]);
    during.Quest(20005, up, &status);
    EXPECT_EQ(status, 503);
    EXPECT_EQ(during.Health(), 503);

    std::string error;
    ASSERT_TRUE(m_pg->Resume(error)) << error;
    GameClient after(m_ports[0]);
    up["Num"] = 30;
    int last = 0;
    for (int i = 0; i < 100 && last != 200; ++i) { // the first request finds the old connections dead
        after.Quest(20005, up, &last);
    }
    EXPECT_EQ(last, 200);
    EXPECT_EQ(after.Health(), 200);
    Json quest = GameClient::Identity("outage");
    quest["rankType"] = 1;
    const Json mine = after.Quest(20006, quest, &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(mine["UserNum"], 30);
    EXPECT_EQ(mine["UserRank"], 1);
}

} // namespace
