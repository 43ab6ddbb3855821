/*
 * Times one small integer write through the settings store and, for comparison, through a bare
 * prepared SQLite statement. Both benchmarks open a new database in a temporary folder and finish
 * their setup before the timed loop, so creating files and tables is not counted. The loop
 * rewrites a single key, and a failed write ends the run with an error instead of a result.
 */
#include "engine/store/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own for one benchmark run, removed afterwards.
class TempDir {
public:
    explicit TempDir(const char* name)
        : m_path(fs::temp_directory_path() /
                 ("halvex-bench-" + std::string(name) + "-" + std::to_string(getpid()))) {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() {
        // With an error code, a failed removal is ignored rather than thrown out of a destructor,
        // which would end the program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Budget: under 100 us per durable set. Values alternate so that no set is skipped as unchanged.
void BM_SetIntDurable(benchmark::State& state) {
    TempDir dir("store");
    // Declared after the folder, so the store is destroyed first and its files are no longer in
    // use when the folder is removed.
    auto store = engine::SettingsStore::Open((dir.Path() / "settings.db").string());
    if (store->Path().empty()) {
        state.SkipWithError("the store fell back to memory");
        return;
    }
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        store->SetInt("filler" + std::to_string(i), i);
    }
    std::int32_t value = 0;
    for (auto _ : state) {
        value ^= 1;
        if (!store->SetInt("Gold", value)) {
            state.SkipWithError("a set failed");
            break;
        }
    }
}
BENCHMARK(BM_SetIntDurable)->Arg(0)->Arg(1000);

// Baseline: the same upsert straight through SQLite with the same journal settings.
void BM_RawSqliteUpsert(benchmark::State& state) {
    TempDir dir("sqlite");
    sqlite3* db = nullptr;
    sqlite3_open((dir.Path() / "raw.db").c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE settings (key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO settings (key, kind, value) VALUES (?1, 0, ?2) "
                       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, &stmt, nullptr);
    std::int32_t value = 0;
    for (auto _ : state) {
        value ^= 1;
        sqlite3_bind_blob(stmt, 1, "Gold", 4, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, value);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        // A stepped statement must be reset before the next bind, which would otherwise fail with
        // SQLITE_MISUSE.
        sqlite3_reset(stmt);
    }
    // An unfinalized statement would make sqlite3_close return SQLITE_BUSY and leave the
    // connection open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteUpsert);

} // namespace

BENCHMARK_MAIN();
