/*
 * Runs one set of behaviour tests against four storage backends, then tests opening SQLite files
 * and the order index on their own. The fixture builds a configuration for the backend named by
 * the test parameter, opens a storage from it, and closes it before deleting its files. Its small
 * helpers submit a value or a run, or ask for a rank, and check that the call itself succeeded, so
 * the test bodies deal only with results. The PostgreSQL variants share one lazily started pair of
 * server processes and take a new database for each test. The order index is compared with a
 * sorted standard container under a fixed random seed.
 */
#include "server/Storage.h"

#include "server/OrderIndex.h"
#include "support/ServiceProcesses.h"
#include "unit/server/Named.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace halvex::server;
using halvex::test::Named;

// Every backend runs the same cases: the SQLite file, the in-memory database, PostgreSQL with the
// ranks in this process, and PostgreSQL with the ranks in Redis.
enum class Backend { File, Memory, Postgres, PostgresRedis };

// The result becomes the suffix of each generated test name, and googletest requires those to be
// unique and made of letters, digits or underscores. The fallback after the switch is reached only
// by a value outside the enum.
const char* BackendName(Backend backend) {
    switch (backend) {
    case Backend::File:
        return "SqliteFile";
    case Backend::Memory:
        return "InMemory";
    case Backend::Postgres:
        return "Postgres";
    case Backend::PostgresRedis:
        return "PostgresRedis";
    }
    return "?";
}

// googletest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the enum. Without it a failure would print the parameter as a raw value.
void PrintTo(Backend backend, std::ostream* os) {
    *os << BackendName(backend);
}

// One PostgreSQL cluster and one redis-server for the whole program, started on first use.
struct Servers {
    std::unique_ptr<halvex::test::PostgresCluster> pg;
    std::unique_ptr<halvex::test::RedisServer> redis;
    std::string error;
    // Incremented before use, so the first database gets number 1 and no two tests in a run share
    // a database.
    int databases = 0;

    // The function-local static runs the start-up lambda once, at the first call, and later
    // callers get the same object, even when starting failed. Redis is started only after
    // PostgreSQL came up, so the error text belongs to the first start that failed.
    static Servers& Get() {
        static Servers servers = [] {
            Servers s;
            s.pg = halvex::test::PostgresCluster::Start(s.error);
            if (s.pg) {
                s.redis = halvex::test::RedisServer::Start(s.error);
            }
            return s;
        }();
        return servers;
    }
};

class StorageTest : public ::testing::TestWithParam<Backend> {
protected:
    // A fatal failure here makes googletest skip the test body but still run TearDown. The
    // in-memory backend takes neither branch and opens with the default configuration.
    void SetUp() override {
        if (GetParam() == Backend::Postgres || GetParam() == Backend::PostgresRedis) {
            Servers& servers = Servers::Get();
            // Both processes must be up even for the variant that does not use Redis, because they
            // are started as a pair.
            ASSERT_TRUE(servers.pg && servers.redis) << servers.error;
            const std::string name = Named("t", ++servers.databases);
            std::string error;
            ASSERT_TRUE(servers.pg->CreateDatabase(name, error)) << error;
            m_config.db = servers.pg->Url(name);
            if (GetParam() == Backend::PostgresRedis) {
                // Every test starts from an empty Redis, as it starts from an empty database.
                ASSERT_TRUE(servers.redis->Restart(error)) << error;
                m_config.ranks = servers.redis->Url();
            }
        }
        if (GetParam() == Backend::File) {
            // For a parameterized test the name includes a slash and the backend name, so this
            // path is nested and needs create_directories rather than create_directory. Removing
            // the directory first drops whatever an aborted run left behind.
            m_dir = std::filesystem::temp_directory_path() /
                    ("halvex-storage-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                     "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::remove_all(m_dir);
            std::filesystem::create_directories(m_dir);
            m_config.db = (m_dir / "server.db").string();
        }
        Reopen();
    }

    void TearDown() override {
        // The storage must be closed before its directory goes, since some platforms refuse to
        // delete a file that is still open. The path stays empty for backends without a directory,
        // and the check keeps remove_all away from it.
        m_storage.reset();
        if (!m_dir.empty()) {
            std::filesystem::remove_all(m_dir);
        }
    }

    // Closes and opens the storage again (all but the in-memory backend keep their data).
    void Reopen() {
        // The old storage has to be released before the new one opens: a second open of the same
        // SQLite file is refused while the first is alive.
        m_storage.reset();
        std::string error;
        std::string description;
        m_storage = OpenStorage(m_config, error, description);
        ASSERT_TRUE(m_storage) << error;
    }

    Storage& S() { return *m_storage; }

    // Returns the best value the storage reports after the submission, which is the older one when
    // the new value is lower. The start value of -1 matches no value the tests submit, so an
    // output left unset shows up.
    double Submit(RankType type, const std::string& machine, double value, const std::string& nick = "") {
        double best = -1;
        EXPECT_TRUE(S().SubmitBest(type, machine, nick, value, best));
        return best;
    }

    // Returns whether the storage counted the run as an improvement for that player on that level.
    bool Run(const std::string& machine, std::int32_t chapter, std::int32_t level, std::int64_t time,
             std::int32_t car = 1) {
        RaceRun run;
        run.machine = machine;
        run.chapter = chapter;
        run.level = level;
        run.carId = car;
        run.time = time;
        // The single frame is derived from the time, so a test can tell whose frames came back:
        // 4800 gives 800. The remainder also keeps the value within 16 bits.
        run.frames = {{static_cast<std::int16_t>(time % 1000), 2, 3}};
        bool improved = false;
        EXPECT_TRUE(S().SubmitRun(run, improved));
        return improved;
    }

    // Ranks start at 1, and 0 means the player has no entry in that ranking. The initial -1 is
    // neither, so it reveals a call that set nothing.
    std::int64_t Rank(RankType type, const std::string& machine) {
        std::int64_t rank = -1;
        EXPECT_TRUE(S().RankOf(type, machine, rank));
        return rank;
    }

    std::filesystem::path m_dir;
    StorageConfig m_config;
    std::unique_ptr<Storage> m_storage;
};

TEST_P(StorageTest, PlayersKeepNicknameAndCountry) {
    bool ok = false;
    // The empty result means there is no such player, while the flag tells whether the lookup
    // itself worked. A missing player is therefore not an error.
    EXPECT_FALSE(S().FindPlayer("a", ok).has_value());
    EXPECT_TRUE(ok);
    ASSERT_TRUE(S().SetNickName("a", "Ann"));
    ASSERT_TRUE(S().SetCountry("a", 12));
    ASSERT_TRUE(S().SetCountry("b", 3)); // a country first creates the player too
    ASSERT_TRUE(S().SetNickName("a", "Anne"));
    auto a = S().FindPlayer("a", ok);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->nickName, "Anne");
    EXPECT_EQ(a->countryId, 12);
    auto b = S().FindPlayer("b", ok);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->nickName, "");
    EXPECT_EQ(b->countryId, 3);
}

TEST_P(StorageTest, BestValuesOnlyImprove) {
    EXPECT_EQ(Submit(RankType::Score, "a", 50), 50);
    EXPECT_EQ(Submit(RankType::Score, "a", 40), 50); // lower: kept at 50
    EXPECT_EQ(Submit(RankType::Score, "a", 70.5), 70.5);
    EXPECT_EQ(Submit(RankType::Star, "a", 9), 9); // the other ranking is separate
    RankPage page;
    ASSERT_TRUE(S().Ranking(RankType::Score, "a", 10, page));
    // Three submissions by one player still make a single row.
    ASSERT_EQ(page.top.size(), 1u);
    EXPECT_EQ(page.top[0].value, 70.5);
    EXPECT_EQ(page.self.rank, 1);
    EXPECT_EQ(page.self.value, 70.5);
}

TEST_P(StorageTest, RanksOrderByValueThenByWhoReachedItFirst) {
    Submit(RankType::Score, "a", 10, "A");
    Submit(RankType::Score, "b", 30, "B");
    Submit(RankType::Score, "c", 20, "C");
    Submit(RankType::Score, "d", 30, "D"); // ties with b, reached later
    RankPage page;
    ASSERT_TRUE(S().Ranking(RankType::Score, "c", 3, page));
    ASSERT_EQ(page.top.size(), 3u);
    EXPECT_EQ(page.top[0].nickName, "B");
    EXPECT_EQ(page.top[1].nickName, "D");
    EXPECT_EQ(page.top[2].nickName, "C");
    for (std::size_t i = 0; i < page.top.size(); ++i) {
        EXPECT_EQ(page.top[i].rank, static_cast<std::int64_t>(i) + 1);
    }
    EXPECT_EQ(page.self.rank, 3);
    EXPECT_EQ(page.self.nickName, "C");
    // The order is b and d with 30, c with 20, a with 10, so a comes fourth.
    EXPECT_EQ(Rank(RankType::Score, "a"), 4);
    EXPECT_EQ(Rank(RankType::Score, "nobody"), 0);
    EXPECT_EQ(Rank(RankType::Star, "a"), 0); // no star entry

    // Improving moves the player ahead of everybody it passes.
    Submit(RankType::Score, "a", 31);
    EXPECT_EQ(Rank(RankType::Score, "a"), 1);
    EXPECT_EQ(Rank(RankType::Score, "b"), 2);
    // With a at 31 the order becomes a, b, d, c, which moves c from third to fourth.
    EXPECT_EQ(Rank(RankType::Score, "c"), 4);
}

// The top rows are cached between writes; every kind of write must show in the next list.
TEST_P(StorageTest, ListsFollowEveryWrite) {
    Submit(RankType::Score, "a", 10, "Ann");
    RankPage page;
    ASSERT_TRUE(S().Ranking(RankType::Score, "a", 5, page));
    ASSERT_TRUE(S().Ranking(RankType::Score, "a", 5, page)); // served from the cache
    ASSERT_TRUE(S().SetNickName("a", "Anna"));
    // The request comes from a player without a score yet, who still gets the full list. Only the
    // name changed since the last read, so a list kept from before the write would still show the
    // old one.
    ASSERT_TRUE(S().Ranking(RankType::Score, "b", 5, page));
    EXPECT_EQ(page.top.at(0).nickName, "Anna");
    ASSERT_TRUE(S().SetCountry("a", 8));
    ASSERT_TRUE(S().Ranking(RankType::Score, "b", 5, page));
    EXPECT_EQ(page.top.at(0).countryId, 8);
    Submit(RankType::Score, "b", 20, "Bob");
    ASSERT_TRUE(S().Ranking(RankType::Score, "b", 5, page));
    ASSERT_EQ(page.top.size(), 2u);
    EXPECT_EQ(page.top[0].nickName, "Bob");
    ASSERT_TRUE(S().Ranking(RankType::Score, "b", 1, page)); // another length is not the cached one
    EXPECT_EQ(page.top.size(), 1u);
    Run("a", 1, 1, 500);
    ASSERT_TRUE(S().Ranking(RankType::Racing, "a", 5, page));
    ASSERT_EQ(page.top.size(), 1u);
    Run("b", 1, 1, 400);
    ASSERT_TRUE(S().Ranking(RankType::Racing, "a", 5, page));
    // Both players have one level, so the shorter total of 400 goes ahead of 500.
    EXPECT_EQ(page.top.at(0).machine, "b");
}

TEST_P(StorageTest, RunsKeepTheBestPerLevel) {
    EXPECT_TRUE(Run("a", 1, 1, 5000));
    EXPECT_FALSE(Run("a", 1, 1, 5000)); // equal: not better
    EXPECT_FALSE(Run("a", 1, 1, 6000));
    EXPECT_TRUE(Run("a", 1, 1, 4500, 7));
    EXPECT_TRUE(Run("b", 1, 1, 4000));
    EXPECT_TRUE(Run("a", 1, 2, 3000)); // another level
    LevelPage page;
    ASSERT_TRUE(S().LevelRanking(1, 1, "a", 10, page));
    // Player a sent four runs for this level but holds one row, the 4500 run, and the car shown is
    // the one used in that run.
    ASSERT_EQ(page.top.size(), 2u);
    EXPECT_EQ(page.top[0].machine, "b");
    EXPECT_EQ(page.top[1].time, 4500);
    EXPECT_EQ(page.top[1].carId, 7);
    EXPECT_EQ(page.self.rank, 2);
    EXPECT_EQ(page.self.time, 4500);
    // A level without runs is a successful query with an empty list and rank 0, not a failure.
    ASSERT_TRUE(S().LevelRanking(1, 3, "a", 10, page));
    EXPECT_TRUE(page.top.empty());
    EXPECT_EQ(page.self.rank, 0);
}

TEST_P(StorageTest, RacingRankingCountsLevelsThenTotalTime) {
    // a: two levels, 9000 in total; b: two levels, 7000; c: three levels, 30000; d: one level, 100.
    Run("a", 1, 1, 4000);
    Run("a", 1, 2, 5000);
    Run("b", 1, 1, 3000);
    Run("b", 1, 2, 4000);
    Run("c", 1, 1, 10000);
    Run("c", 1, 2, 10000);
    Run("c", 2, 1, 10000);
    Run("d", 1, 1, 100);
    RankPage page;
    ASSERT_TRUE(S().Ranking(RankType::Racing, "a", 10, page));
    ASSERT_EQ(page.top.size(), 4u);
    EXPECT_EQ(page.top[0].machine, "c");
    // The number of levels outweighs time: c leads with the longest total, 30000, because it has
    // three levels, and d comes last with a total of 100 because it has one.
    EXPECT_EQ(page.top[0].levels, 3);
    EXPECT_EQ(page.top[0].value, 30000);
    EXPECT_EQ(page.top[1].machine, "b");
    EXPECT_EQ(page.top[2].machine, "a");
    EXPECT_EQ(page.top[3].machine, "d");
    EXPECT_EQ(page.self.rank, 3);
    EXPECT_EQ(page.self.value, 9000);
    // A better run lowers the total; a slower one changes nothing.
    Run("a", 1, 2, 2000);
    Run("a", 1, 1, 9999);
    ASSERT_TRUE(S().Ranking(RankType::Racing, "a", 10, page));
    // The total is now 4000 + 2000 = 6000, below the 7000 of b, so a moves up to second. Had the
    // 9999 run replaced the 4000 one, the total would be 11999.
    EXPECT_EQ(page.self.rank, 2);
    EXPECT_EQ(page.self.value, 6000);
}

TEST_P(StorageTest, OpponentIsAnotherPlayersRunJustFaster) {
    OpponentRun opponent;
    // Starts as true so that the check below proves the call sets it to false.
    bool found = true;
    ASSERT_TRUE(S().FindOpponent(1, 1, "me", opponent, found));
    EXPECT_FALSE(found);
    Run("me", 1, 1, 5000);
    ASSERT_TRUE(S().FindOpponent(1, 1, "me", opponent, found));
    EXPECT_FALSE(found) << "the player's own run is never the opponent";

    Run("fast", 1, 1, 3000, 4);
    Run("near", 1, 1, 4800, 5);
    Run("slow", 1, 1, 7000, 6);
    ASSERT_TRUE(S().FindOpponent(1, 1, "me", opponent, found));
    ASSERT_TRUE(found);
    // Of the two runs faster than 5000, the closest one is chosen: 4800 rather than 3000. Its rank
    // of 2 is its place among all runs of the level, not its distance from the asking player.
    EXPECT_EQ(opponent.run.machine, "near");
    EXPECT_EQ(opponent.run.carId, 5);
    EXPECT_EQ(opponent.run.time, 4800);
    EXPECT_EQ(opponent.rank, 2);
    ASSERT_EQ(opponent.run.frames.size(), 1u);
    EXPECT_EQ(opponent.run.frames[0], (Tumbrax::AFrameDate{800, 2, 3}));

    // The fastest player gets the best of the others; a newcomer gets the best run.
    ASSERT_TRUE(S().FindOpponent(1, 1, "fast", opponent, found));
    EXPECT_EQ(opponent.run.machine, "near");
    ASSERT_TRUE(S().FindOpponent(1, 1, "newcomer", opponent, found));
    EXPECT_EQ(opponent.run.machine, "fast");
    EXPECT_EQ(opponent.rank, 1);
}

TEST_P(StorageTest, AnalyticsKeepArrivalOrder) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(S().AppendAnalytics(Named("{\"MainKey\":\"e", i) + "\"}", 1000 + i));
    }
    std::vector<AnalyticsRecord> records;
    ASSERT_TRUE(S().ReadAnalytics(0, 3, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].body, "{\"MainKey\":\"e0\"}");
    EXPECT_EQ(records[2].receivedMs, 1002);
    // The first argument is an exclusive lower bound, so passing the last sequence number seen
    // continues with the next record. The limit of 10 exceeds what is left, and the two remaining
    // records replace the earlier three in the vector.
    ASSERT_TRUE(S().ReadAnalytics(records.back().seq, 10, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].body, "{\"MainKey\":\"e4\"}");
}

TEST_P(StorageTest, ImportAddsPlayersWithTheirBests) {
    std::vector<PlayerImport> players;
    for (int i = 0; i < 100; ++i) {
        players.push_back({Named("p", i), Named("N", i), i % 30, i * 1.0, std::nullopt});
    }
    players.push_back({"p5", "dup", 0, 1e6, std::nullopt}); // already in the batch: skipped
    // The nickname holds quotes, a backslash, a comma and braces, which have a meaning of their
    // own in many text formats and must come back unchanged. This player has no score, so the
    // score ranks below count only the hundred numbered players.
    players.push_back({"quoted", "a \"b\" \\c, {d}", 3, std::nullopt, 7.0});
    ASSERT_TRUE(S().Import(players));
    bool ok = false;
    EXPECT_EQ(S().FindPlayer("quoted", ok)->nickName, "a \"b\" \\c, {d}");
    EXPECT_EQ(S().FindPlayer("p5", ok)->nickName, "N5");
    EXPECT_EQ(Rank(RankType::Score, "p99"), 1);
    EXPECT_EQ(Rank(RankType::Score, "p0"), 100);
    // Scores run from 0 to 99, so 94 players are ahead of p5. Had the duplicate with 1e6 been
    // taken, p5 would be first and p99 second.
    EXPECT_EQ(Rank(RankType::Score, "p5"), 95);
    Submit(RankType::Score, "late", 50.5);
    // The scores 51 to 99 make 49 players ahead, which puts 50.5 at rank 50.
    EXPECT_EQ(Rank(RankType::Score, "late"), 50);
}

TEST_P(StorageTest, EverythingSurvivesAReopen) {
    if (GetParam() == Backend::Memory) {
        GTEST_SKIP() << "an in-memory store is gone when closed";
    }
    Submit(RankType::Score, "a", 10, "Ann");
    Submit(RankType::Score, "b", 20, "Bob");
    Submit(RankType::Star, "a", 3);
    Run("a", 1, 1, 5000);
    Run("b", 1, 1, 4000);
    S().SetCountry("a", 9);
    Reopen();
    EXPECT_EQ(Rank(RankType::Score, "a"), 2);
    EXPECT_EQ(Rank(RankType::Star, "a"), 1);
    EXPECT_EQ(Rank(RankType::Racing, "b"), 1);
    // Ties after a reopen still go to who reached the value first.
    Submit(RankType::Score, "c", 20);
    // The order of arrival has to survive along with the values: b reached 20 before the reopen,
    // so c, with the same 20, goes behind it.
    EXPECT_EQ(Rank(RankType::Score, "c"), 2);
    bool ok = false;
    EXPECT_EQ(S().FindPlayer("a", ok)->countryId, 9);
    LevelPage page;
    ASSERT_TRUE(S().LevelRanking(1, 1, "a", 5, page));
    EXPECT_EQ(page.self.rank, 2);
}

TEST_P(StorageTest, ConcurrentWritersAndReadersAgree) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string machine = Named("t", t, i);
                double best = 0;
                EXPECT_TRUE(S().SubmitBest(RankType::Score, machine, "", t * kPerThread + i, best));
                RankPage page;
                EXPECT_TRUE(S().Ranking(RankType::Score, machine, 5, page));
                // Other writers may shift the rank at any moment, so the only firm claim is that a
                // player whose own submission has returned is already ranked.
                EXPECT_GE(page.self.rank, 1);
            }
        });
    }
    // The exact ranks can be checked only after every writer has finished.
    for (std::thread& th : threads) {
        th.join();
    }
    // Values 0..399 are distinct, so the ranks are exactly their order.
    EXPECT_EQ(Rank(RankType::Score, "t7-49"), 1);
    EXPECT_EQ(Rank(RankType::Score, "t0-0"), kThreads * kPerThread);
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest,
                         ::testing::Values(Backend::File, Backend::Memory, Backend::Postgres,
                                           Backend::PostgresRedis),
                         [](const auto& param) { return BackendName(param.param); });

TEST(StorageOpen, ForeignFilesAreRefusedUntouched) {
    const auto dir = std::filesystem::temp_directory_path() / "halvex-storage-foreign";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string text = (dir / "notes.txt").string();
    const std::string content = "plain text, not a database\n";
    {
        // Binary mode keeps the newline a single byte on every platform, so the size check below
        // can compare with the length of the string.
        std::FILE* f = std::fopen(text.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(content.c_str(), f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_EQ(OpenSqliteStorage(text, error), nullptr);
    EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::file_size(text), content.size());
    std::filesystem::remove_all(dir);
}

TEST(StorageOpen, OneServerPerFile) {
    const auto dir = std::filesystem::temp_directory_path() / "halvex-storage-twice";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "server.db").string();
    std::string error;
    auto first = OpenSqliteStorage(db, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(OpenSqliteStorage(db, error), nullptr);
    EXPECT_NE(error.find("in use by another server"), std::string::npos) << error;
    first.reset();
    // The returned storage is a temporary destroyed at the end of this statement, so the file is
    // closed again before the directory is removed.
    EXPECT_NE(OpenSqliteStorage(db, error), nullptr) << error;
    std::filesystem::remove_all(dir);
}

// The order statistic under the ranks, against a sorted vector as the reference.
TEST(OrderIndex, CountsMatchASortedReference) {
    OrderIndex index;
    std::multiset<RankKey> reference;
    // The fixed seed makes every run repeat the same sequence of operations, so a reported step
    // number can be reproduced.
    std::mt19937 rng(7);
    std::vector<RankKey> present;
    for (int step = 0; step < 20000; ++step) {
        // The emptiness test comes first because the remainder by a size of zero would be
        // undefined. About one step in three erases, so the index keeps growing while both
        // operations are exercised.
        if (!present.empty() && rng() % 3 == 0) {
            const std::size_t at = rng() % present.size();
            ASSERT_TRUE(index.Erase(present[at]));
            // Erasing through an iterator removes exactly one element, whereas erasing by key
            // would remove all equal ones.
            reference.erase(reference.find(present[at]));
            present.erase(present.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            // The narrow ranges of the first two fields force many ties, and the step number as
            // the third keeps every key distinct. Braced initialization evaluates left to right,
            // so the random numbers are drawn in a fixed order.
            const RankKey key{static_cast<double>(rng() % 500), static_cast<std::int64_t>(rng() % 3), step};
            index.Insert(key);
            reference.insert(key);
            present.push_back(key);
        }
        if (step % 97 == 0) {
            const RankKey probe{static_cast<double>(rng() % 520), 1,
                                static_cast<std::int64_t>(rng() % 20000)};
            // lower_bound stops at the first key not less than the probe, so the distance to it is
            // the number of strictly smaller keys. Walking a multiset takes linear time, which is
            // why only every 97th step is checked.
            const auto expected =
                static_cast<std::size_t>(std::distance(reference.begin(), reference.lower_bound(probe)));
            ASSERT_EQ(index.CountLess(probe), expected) << "step " << step;
        }
    }
    EXPECT_EQ(index.Size(), reference.size());
    // Generated keys never have a negative first field, so this one is absent, and erasing it must
    // report false.
    EXPECT_FALSE(index.Erase({-1.0, 0, -1}));

    OrderIndex appended;
    for (int i = 0; i < 5000; ++i) {
        // The keys are appended in ascending order.
        appended.Append({static_cast<double>(i), 0, i});
    }
    EXPECT_EQ(appended.CountLess({2500.0, 0, 2500}), 2500u);
    appended.Insert({-1.0, 0, 0});
    // The keys 0 to 2499 gave 2500. The new key sorts before all of them, so the count grows by
    // one, which shows that inserting also works in an index built by appending.
    EXPECT_EQ(appended.CountLess({2500.0, 0, 2500}), 2501u);
}

} // namespace
