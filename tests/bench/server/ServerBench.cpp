// The game server against a store of a million players: ranking requests (20006) from 8 and from
// 64 concurrent clients on loopback, and the rank lookup of one player. The store is built once per
// run into a temporary file by one bulk import.
//
// Budgets: 20006 from 8 clients at >= 20,000 requests/s with p99 < 5 ms; one rank lookup < 1 ms.

#include "bench/server/HttpLoad.h"
#include "protocol/ByteMap.h"
#include "server/GameServer.h"
#include "server/GameService.h"
#include "server/ServerLog.h"
#include "server/Storage.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvex::server;

constexpr int kPlayers = 1'000'000;
constexpr int kRequests = 20000; // per iteration, shared among the clients

// Seven padded digits: 42 gives "p0000042". The import and the requests both use this, so an index
// below kPlayers always names an imported player.
std::string Machine(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "p%07d", i);
    return buffer;
}

std::string Nick(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "N%d", i);
    return buffer;
}

// The store file, built on first use and removed at exit.
class Store {
public:
    // The static is built by the first call and shared by later ones, even when building failed;
    // callers check Ok() before using the path.
    static Store& Get() {
        static Store store;
        return store;
    }
    const std::string& Path() const { return m_path; }
    bool Ok() const { return m_ok; }

private:
    // An early return leaves m_ok false. The local storage closes when the constructor ends, which
    // frees the file for the benchmarks to open.
    Store() {
        SetServerLogLevel(ServerLogLevel::Warning);
        char name[32];
        // The process id keeps two runs at the same time out of each other's directory.
        std::snprintf(name, sizeof(name), "halvex-bench-%d", static_cast<int>(::getpid()));
        m_dir = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "server.db").string();
        std::string error;
        auto storage = OpenSqliteStorage(m_path, error);
        if (!storage) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return;
        }
        // A fixed seed, so repeated runs import the same data.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> score(0.0f, 1e6f);
        std::vector<PlayerImport> players;
        players.reserve(kPlayers);
        for (int i = 0; i < kPlayers; ++i) {
            // Braced values are evaluated left to right, so the score takes its random number
            // before the % 301 draw, which gives 0 to 300.
            players.push_back({Machine(i), Nick(i), i % 30, static_cast<double>(score(rng)),
                               static_cast<double>(rng() % 301)});
        }
        const auto start = std::chrono::steady_clock::now();
        // Flush runs only if the import succeeded, and the store counts as built only if both did.
        // The player list is made before the clock starts.
        m_ok = storage->Import(players) && storage->Flush();
        std::fprintf(stderr, "bench: imported %d players in %.1f s\n", kPlayers,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ~Store() {
        // With an error code, a failed removal is ignored rather than thrown out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path m_dir;
    std::string m_path;
    bool m_ok = false;
};

// A storage on the store for the in-process benchmarks, opened once (after the server benchmark has
// closed its own: one open storage per file).
Storage* SharedStorage(std::string& error) {
    // Store::Get() finishes before this static does, so at exit the storage is destroyed first and
    // the file is closed before its directory is removed.
    static std::unique_ptr<Storage> storage = OpenSqliteStorage(Store::Get().Path(), error);
    return storage.get();
}

// The machine name goes into the JSON unescaped, which holds for the plain letters and digits of
// Machine().
std::string Quest(const std::string& machine) {
    std::string body = R"({"KindID":4,"Machine":")";
    body += machine;
    body += R"(","rankType":1})";
    // MapSend works on the body through a span, so the length cannot change.
    halvex::protocol::MapSend(std::span<char>(body));
    return body;
}

// One iteration: state.range(0) client threads, each with its own keep-alive connection, send
// kRequests ranking requests for random players between them. Items are requests; p50/p99 are in
// milliseconds.
void BM_RankQuest20006(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    if (!Store::Get().Ok()) {
        state.SkipWithError("the store could not be built");
        return;
    }
    ServerConfig config;
    config.dbPath = Store::Get().Path();
    std::string error;
    const auto openStart = std::chrono::steady_clock::now();
    auto server = GameServer::Start(config, error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["open_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
    const int players = kPlayers;
    halvex::bench::PostLoad(
        state, {server->Port()}, clients, "/gamestatic.asmx/GameStaticData20006",
        [players](int c, int i) {
            std::mt19937 rng(static_cast<unsigned>(c * 100003 + i) + 100);
            return Quest(Machine(static_cast<int>(rng() % static_cast<unsigned>(players))));
        },
        kRequests);
    server->Stop();
}
BENCHMARK(BM_RankQuest20006)
    ->ArgName("clients")
    ->Arg(8)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The rank of one random player through the storage interface (player row, best row, order statistic).
void BM_RankLookup(benchmark::State& state) {
    if (!Store::Get().Ok()) {
        state.SkipWithError("the store could not be built");
        return;
    }
    std::string error;
    Storage* storage = SharedStorage(error);
    if (!storage) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::mt19937 rng(5);
    std::int64_t rank = 0;
    for (auto _ : state) {
        // The random draw and the key string are made inside the timed loop, so their small cost
        // is part of the result.
        storage->RankOf(RankType::Score, Machine(static_cast<int>(rng() % kPlayers)), rank);
        benchmark::DoNotOptimize(rank);
    }
}
BENCHMARK(BM_RankLookup)->Unit(benchmark::kMicrosecond);

// The same request handled in process, without HTTP: what the storage and the encoding cost.
void BM_Quest20006InProcess(benchmark::State& state) {
    if (!Store::Get().Ok()) {
        state.SkipWithError("the store could not be built");
        return;
    }
    std::string error;
    Storage* storage = SharedStorage(error);
    if (!storage) {
        state.SkipWithError(error.c_str());
        return;
    }
    GameService service(*storage);
    std::mt19937 rng(9);
    for (auto _ : state) {
        // Building and encoding the body is timed here, unlike in the server benchmark, where the
        // bodies are ready beforehand.
        const Reply reply = service.GameData("20006", Quest(Machine(static_cast<int>(rng() % kPlayers))));
        benchmark::DoNotOptimize(reply.body.data());
    }
}
BENCHMARK(BM_Quest20006InProcess)->Unit(benchmark::kMicrosecond);

// Baseline: the same rank counted by SQL over the value index (COUNT of the better rows), for a
// player in the middle of the ranking. This is what the order statistic saves.
void BM_RankByIndexCountBaseline(benchmark::State& state) {
    if (!Store::Get().Ok()) {
        state.SkipWithError("the store could not be built");
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Store::Get().Path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the store");
        // SQLite usually returns a handle even when opening fails, and it has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM bests WHERE rank_type = 1 AND value > ?1", -1, &stmt,
                       nullptr);
    for (auto _ : state) {
        // The midpoint of the 0 to 1e6 range the import draws scores from, so about 500,000 of
        // them lie above it.
        sqlite3_bind_double(stmt, 1, 5e5);
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        // The count has to be read before this; the reset lets the same prepared statement run
        // again.
        sqlite3_reset(stmt);
    }
    // Finalized first, because sqlite3_close refuses to close a connection that still has
    // statements.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_RankByIndexCountBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
