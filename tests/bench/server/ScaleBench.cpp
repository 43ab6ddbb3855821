// The game server's backends at a million players: ranking requests (20006) per second and their
// latency from 8 and 64 clients on loopback, for SQLite (memory and file), PostgreSQL alone, and
// PostgreSQL with the rankings in Redis behind one and three server instances; beside it, Redis's
// own rate for the commands a ranked upload and a rank cost (ZADD + ZREVRANK), from redis-benchmark
// in the same run. Every server is the halvex-server program, as operators run it.
//
// Goal: PostgreSQL + Redis with three instances at >= 30,000 ranking requests/s, p99 <= 5 ms.

#include "bench/server/HttpLoad.h"
#include "protocol/ByteMap.h"
#include "server/ServerLog.h"
#include "server/Storage.h"
#include "support/ServerProcess.h"
#include "support/ServiceProcesses.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvex::server;

// Measures server processes over loopback and reports latency and throughput through Google
// Benchmark. Register lists the combinations, and each benchmark function first asks Backends for
// the shared stores, which are built and filled on the first such call, outside the timed part.
// StartServers then launches fresh processes on those stores and hands their ports to PostLoad,
// which spreads the clients over them. The stores live until the process exits, so what one
// benchmark writes is still there for the next.
constexpr int kPlayers = 1'000'000;
constexpr int kRequests = 32'000; // per measurement, spread over the clients

// Zero-padded to seven digits, so 42 gives "p0000042". Import and ranking requests both build ids
// here; if the formats differed, the requests would ask for players that were never imported.
std::string Machine(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "p%07d", i);
    return buffer;
}

// The fixed seed makes each call return the same list, so SQLite and PostgreSQL are filled with
// equal data. The braces evaluate left to right, so the score is drawn before the last field,
// which ranges from 0 to 300.
std::vector<PlayerImport> Players() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> score(0.0f, 1e6f);
    std::vector<PlayerImport> players;
    players.reserve(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back({Machine(i), std::string("N").append(std::to_string(i)), i % 30,
                           static_cast<double>(score(rng)), static_cast<double>(rng() % 301)});
    }
    return players;
}

// Opens the store, imports and flushes, stopping at the first step that fails. The storage is
// local and gone on return, before a server process opens the same database. The printed time also
// includes opening the store and generating the players.
bool Fill(const StorageConfig& config) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    std::string description;
    auto storage = OpenStorage(config, error, description);
    if (!storage || !storage->Import(Players()) || !storage->Flush()) {
        std::fprintf(stderr, "bench: cannot fill %s: %s\n", description.c_str(), error.c_str());
        return false;
    }
    std::fprintf(stderr, "bench: %d players into %s in %.1f s\n", kPlayers, description.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return true;
}

// The databases of the run, made once: a SQLite file, a PostgreSQL database, a Redis.
struct Backends {
    std::filesystem::path dir;
    std::string sqlite;
    std::unique_ptr<halvex::test::PostgresCluster> pg;
    std::unique_ptr<halvex::test::RedisServer> redis;
    std::string pgUrl;
    // Becomes true only after both databases are filled; an early return from the constructor
    // leaves it false, and the benchmarks then skip themselves.
    bool ok = false;

    // Built on the first call and destroyed after main returns. A failed build is not retried:
    // later calls return the same object with ok still false.
    static Backends& Get() {
        static Backends b;
        return b;
    }

    Backends() {
        SetServerLogLevel(ServerLogLevel::Warning);
        // The process id keeps runs going on at the same time out of each other's directories.
        dir = std::filesystem::temp_directory_path() / ("halvex-scale-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        sqlite = (dir / "server.db").string();
        std::string error;
        pg = halvex::test::PostgresCluster::Start(error);
        // Redis is tried only once PostgreSQL is up, so the error of a failed cluster start is not
        // overwritten. A null redis therefore also covers a null pg, and the next condition
        // dereferences pg only when it exists.
        redis = pg ? halvex::test::RedisServer::Start(error) : nullptr;
        if (!redis || !pg->CreateDatabase("bench", error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return;
        }
        pgUrl = pg->Url("bench");
        // Redis is given to neither fill; only servers started with --ranks are told about it.
        ok = Fill({sqlite, "", false}) && Fill({pgUrl, "", false});
    }
    ~Backends() {
        // The error_code overload keeps a failed removal from throwing out of the destructor. The
        // members go after this body, redis before pg.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::string Quest(const std::string& machine) {
    std::string body = R"({"KindID":4,"Machine":")";
    body += machine;
    body += R"(","rankType":1})";
    // MapSend works on the finished text through a span, so anything appended after it would go
    // out unmapped.
    halvex::protocol::MapSend(std::span<char>(body));
    return body;
}

enum class Kind { SqliteMemory, SqliteFile, Postgres, PostgresRedis };

// The program measured: this build's, or another one named by HALVEX_BENCH_SERVER (an older build,
// to compare against in the same run).
std::string ServerExe() {
    // A variable that is set but empty counts as unset.
    const char* other = std::getenv("HALVEX_BENCH_SERVER");
    return other && *other ? other : HALVEX_SERVER_EXE;
}

std::vector<std::string> ServerArgs(Kind kind) {
    Backends& b = Backends::Get();
    std::vector<std::string> args;
    switch (kind) {
    case Kind::SqliteMemory:
        args = {"--memory"};
        break;
    case Kind::SqliteFile:
        args = {"--db", b.sqlite};
        break;
    case Kind::Postgres:
        args = {"--db", b.pgUrl};
        break;
    case Kind::PostgresRedis:
        args = {"--db", b.pgUrl, "--ranks", b.redis->Url()};
        break;
    }
    // Passed to the server processes; the Warning level set in Backends concerns this process
    // only.
    args.insert(args.end(), {"--log-level", "info"});
    return args;
}

// Appends one port per started server and returns the processes, which the caller must keep alive
// while it sends load. An empty result means a start failed and the benchmark is already marked as
// skipped.
std::vector<std::unique_ptr<halvex::test::ServerProcess>>
StartServers(benchmark::State& state, Kind kind, int instances, std::vector<int>& ports) {
    std::vector<std::unique_ptr<halvex::test::ServerProcess>> servers;
    const auto openStart = std::chrono::steady_clock::now();
    for (int i = 0; i < instances; ++i) {
        servers.push_back(std::make_unique<halvex::test::ServerProcess>(ServerExe(), ServerArgs(kind)));
        if (servers.back()->Port() == 0) {
            // The log has to be read before clear() destroys the process object that holds it.
            state.SkipWithError(("a server did not start: " + servers.back()->Log()).c_str());
            servers.clear();
            return servers;
        }
        ports.push_back(servers.back()->Port());
    }
    // Servers start one after another, so with three instances this is the sum of three starts.
    state.counters["open_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
    return servers;
}

void BM_Ranking(benchmark::State& state, Kind kind, int instances, int clients) {
    if (!Backends::Get().ok) {
        state.SkipWithError("the stores could not be built");
        return;
    }
    std::vector<int> ports;
    const auto servers = StartServers(state, kind, instances, ports);
    if (servers.empty()) {
        return;
    }
    // An empty store in memory has nobody to rank: every request asks for an unknown player.
    const unsigned players = kind == Kind::SqliteMemory ? 1u : static_cast<unsigned>(kPlayers);
    halvex::bench::PostLoad(
        state, ports, clients, "/gamestatic.asmx/GameStaticData20006",
        [players](int c, int i) {
            // The same client and index pick the same player in each run, so backends get equal
            // requests. Client 1, request 10: 7919 + 1047290 = 1055209, modulo 1,000,000 is 55209,
            // so "p0055209". With one player the result is always 0.
            return Quest(Machine(static_cast<int>(
                (static_cast<unsigned>(c) * 7919u + static_cast<unsigned>(i) * 104729u) % players)));
        },
        kRequests);
}

// New players uploading their first score (20005): every request is a durable write.
void BM_NewPlayerUpload(benchmark::State& state, Kind kind, int clients) {
    if (!Backends::Get().ok) {
        state.SkipWithError("the stores could not be built");
        return;
    }
    std::vector<int> ports;
    const auto servers = StartServers(state, kind, 1, ports);
    if (servers.empty()) {
        return;
    }
    // Counts runs within this process. The SQLite file outlives a run, so without a new prefix a
    // second run would upload players that already exist.
    static int run = 0;
    const int prefix = ++run;
    halvex::bench::PostLoad(
        state, ports, clients, "/gamestatic.asmx/GameStaticData20005",
        [prefix](int c, int i) {
            // Run 1, client 2, request 7 gives Machine "u1-2-7" and Num 7. The leading "u" keeps
            // these ids apart from the imported "p" ones.
            std::string body = R"({"KindID":4,"Machine":"u)" + std::to_string(prefix) + "-" +
                               std::to_string(c) + "-" + std::to_string(i) +
                               R"(","NickName":"","RankType":1,"Num":)" + std::to_string(i % 1000) + "}";
            halvex::protocol::MapSend(std::span<char>(body));
            return body;
        },
        8000);
}

// Redis's own rate for a ranked upload's and a rank's commands, from redis-benchmark.
void BM_RedisBaseline(benchmark::State& state, int clients) {
    Backends& b = Backends::Get();
    if (!b.ok) {
        state.SkipWithError("the stores could not be built");
        return;
    }
    const std::string port = std::to_string(b.redis->Port());
    double zadd = 0;
    double zrevrank = 0;
    for (auto _ : state) {
        // Returns the number after the last colon of the last output line that has one. The last
        // colon matters because the command echoed in that line contains colons itself. If the
        // tool is missing or prints nothing usable, the result is 0.
        auto rate = [&](const std::string& command) {
            const std::string line = "redis-benchmark -p " + port + " -q -n 200000 -r 1000000 -c " +
                                     std::to_string(clients) + " " + command + " 2>/dev/null";
            FILE* out = popen(line.c_str(), "r");
            double value = 0;
            char text[512];
            while (out && std::fgets(text, sizeof text, out)) {
                const char* colon = std::strrchr(text, ':');
                if (colon) {
                    value = std::atof(colon + 1);
                }
            }
            if (out) {
                pclose(out);
            }
            return value;
        };
        // ZADD goes first so that ZREVRANK finds a filled set to search.
        zadd = rate("zadd halvex:bench __rand_int__ m:__rand_int__");
        zrevrank = rate("zrevrank halvex:bench m:__rand_int__");
    }
    // The pair rate adds the time of both commands: 100,000 and 150,000 per second give 60,000
    // pairs. A rate of 0 makes the pair 0 instead of dividing by zero.
    state.counters["zadd_per_s"] = zadd;
    state.counters["zrevrank_per_s"] = zrevrank;
    // One upload and one rank cost one of each: the pair's rate.
    state.counters["pair_per_s"] = zadd > 0 && zrevrank > 0 ? 1.0 / (1.0 / zadd + 1.0 / zrevrank) : 0.0;
}

void Register() {
    const std::pair<const char*, Kind> kinds[] = {{"SqliteMemory", Kind::SqliteMemory},
                                                  {"SqliteFile", Kind::SqliteFile},
                                                  {"Postgres", Kind::Postgres},
                                                  {"PostgresRedis", Kind::PostgresRedis}};
    // All 8-client benchmarks are registered before the 64-client ones, so in a full run the
    // 64-client SQLite rankings also see the players uploaded with 8 clients.
    for (int clients : {8, 64}) {
        for (const auto& [name, kind] : kinds) {
            for (int instances : {1, 3}) {
                if (instances == 3 && kind != Kind::PostgresRedis) {
                    continue; // one instance per database, except with shared rankings
                }
                const std::string label = std::string(name) + "/instances:" + std::to_string(instances) +
                                          "/clients:" + std::to_string(clients);
                // Manual time is needed because PostLoad reports its own interval, which leaves
                // out building the request bodies. One iteration fixes the load at kRequests
                // instead of letting the library repeat it.
                benchmark::RegisterBenchmark(("BM_Ranking/" + label).c_str(), BM_Ranking, kind, instances,
                                             clients)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::RegisterBenchmark(
            ("BM_NewPlayerUpload/SqliteFile/clients:" + std::to_string(clients)).c_str(), BM_NewPlayerUpload,
            Kind::SqliteFile, clients)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        // Uses the library's own clock, since this benchmark sets no iteration time; its results
        // are the counters.
        benchmark::RegisterBenchmark(("BM_RedisBaseline/clients:" + std::to_string(clients)).c_str(),
                                     BM_RedisBaseline, clients)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

// Registration must come before the run. The stores are built lazily, so merely listing the
// benchmarks starts no database, while running a single one builds them all.
int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
