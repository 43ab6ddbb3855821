/*
 * Tests the settings store against real SQLite files: values must survive reopening, batches must
 * land whole, unreadable files must be replaced, failed writes retried and confirmed writes kept
 * through a kill. Results are checked through the store, through separate SQLite connections that
 * see what is really on disk, and through the log lines the fixture collects. A test that reopens
 * a file first closes the earlier store, by a scope or reset(), so that the second one has to load
 * from disk. Each test works in a folder of its own.
 */
#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = SettingsStore::Value;

// A file that cannot be opened gives an empty string, not an error, so callers comparing contents
// should be sure that the file exists.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content; nothing of a longer earlier file remains behind the new bytes.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file through a connection of its own, as another program would.
void RawExec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper and not from the calling test, which goes on; such
    // a helper has to return void.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message stays null on success, and sqlite3_free accepts null.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Returns "ok" for a sound database, otherwise the first problem found or the reason the check
// could not run.
std::string IntegrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        // The text belongs to the statement, so it is copied into result before the statement is
        // finalized. If preparing failed, stepping the null statement gives no row and the
        // connection's error is used.
        result = sqlite3_step(stmt) == SQLITE_ROW
                     ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                     : sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    // SQLite usually hands out a connection even when opening fails, so it is closed on both
    // paths.
    sqlite3_close(db);
    return result;
}

// Floats compare by their bits (so -0 differs from 0), except that any NaN matches any NaN.
bool SameFloat(float a, float b) {
    // Plain == would take -0 for 0 and hide a lost sign, and would reject a NaN that was kept
    // correctly.
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool SameValue(const Value& a, const Value& b) {
    // Kinds are compared first, so the integer 1 and the float 1.0 count as different.
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        return SameFloat(*fa, std::get<float>(b));
    }
    return a == b;
}

// Picks the setter by the variant's index: 0 is an integer, 1 a float and 2 a string. Changing the
// order of the alternatives in Value would break this switch and the index checks in ExpectHolds.
bool Set(SettingsStore& store, std::string_view key, const Value& value) {
    switch (value.index()) {
    case 0:
        return store.SetInt(key, std::get<std::int32_t>(value));
    case 1:
        return store.SetFloat(key, std::get<float>(value));
    default:
        return store.SetString(key, std::get<std::string>(value));
    }
}

// The key holds `value`: its own getter returns it, the getters of the other kinds their default.
void ExpectHolds(const SettingsStore& store, const std::string& key, const Value& value) {
    // Some keys are as long as the store allows, so the trace shows at most 40 bytes.
    SCOPED_TRACE("key \"" + key.substr(0, 40) + "\"");
    // The defaults differ from every value the tests store through this check, so a getter that
    // wrongly falls back cannot pass for one that found the value.
    constexpr std::int32_t kIntDef = -77;
    constexpr float kFloatDef = -7.5f;
    const std::string stringDef = "default";
    ASSERT_TRUE(store.HasKey(key));
    std::optional<Value> got = store.Get(key);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(SameValue(*got, value));
    EXPECT_EQ(store.GetInt(key, kIntDef), value.index() == 0 ? std::get<std::int32_t>(value) : kIntDef);
    EXPECT_TRUE(
        SameFloat(store.GetFloat(key, kFloatDef), value.index() == 1 ? std::get<float>(value) : kFloatDef));
    EXPECT_EQ(store.GetString(key, stringDef), value.index() == 2 ? std::get<std::string>(value) : stringDef);
}

// A fresh folder per test, removed afterwards, and the log lines written meanwhile.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests within one process and the process id separates processes
        // running at once. A folder left by an earlier process with the same id is emptied first.
        static int s_counter = 0;
        m_dir = fs::temp_directory_path() /
                ("halvex-store-test-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The listener holds a pointer to this fixture, so TearDown must remove it before the
        // fixture is destroyed.
        m_listener = Log::AddListener(
            [this](LogLevel level, std::string_view text) { m_log.emplace_back(level, std::string(text)); });
    }

    void TearDown() override {
        Log::RemoveListener(m_listener);
        std::error_code ec;
        // The error code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    fs::path File() const { return m_dir / "settings.db"; }

    int Lines(LogLevel level) const {
        int n = 0;
        for (const auto& [l, text] : m_log) {
            n += l == level;
        }
        return n;
    }

    bool Logged(LogLevel level, std::string_view part) const {
        for (const auto& [l, text] : m_log) {
            if (l == level && text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Lists the databases that were moved aside directly in `dir`. Their -wal and -shm companions
    // are left out, so one replaced store counts once.
    std::vector<fs::path> CorruptCopies(const fs::path& dir) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path m_dir;
    std::vector<std::pair<LogLevel, std::string>> m_log;
    int m_listener = 0;
};

TEST_F(SettingsStoreTest, EveryKindAndKeyRoundTripsThroughReopen) {
    // Texts with a zero byte inside are built with an explicit length, 3 for "a\0b" and 4 for
    // "k\0ey", because the literal alone would end at that byte. Keys and values that look like
    // SQL must come back as plain data. The longest key and string use the exact limits, which are
    // still allowed.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"int.zero", 0},
        {"int.min", std::numeric_limits<std::int32_t>::min()},
        {"int.max", std::numeric_limits<std::int32_t>::max()},
        {"float.third", 1.0f / 3.0f},
        {"float.negzero", -0.0f},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.denorm", std::numeric_limits<float>::denorm_min()},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"str.empty", std::string()},
        {"str.chinese", std::string("是否开启声音")},
        {"str.nul", std::string("a\0b", 3)},
        {"str.largest", std::string(SettingsStore::kMaxStringBytes, 'x')},
        {"", 5},
        {"it's \"quoted\"", std::string("it's \"quoted\" too")},
        {"'); DROP TABLE settings; --", 42},
        {"x' OR '1'='1", std::string("'; DELETE FROM settings; --")},
        {std::string("k\0ey", 4), 1.5f},
        {"Gold", 1},
        {"gold", 2}, // keys are case-sensitive
        {std::string(SettingsStore::kMaxKeyBytes, 'k'), 9},
    };
    {
        // The first store lives in this scope, so it is closed before the file is opened again.
        auto store = SettingsStore::Open(File().string());
        ASSERT_EQ(store->Path(), File().string());
        for (const auto& [key, value] : cases) {
            EXPECT_TRUE(Set(*store, key, value));
            ExpectHolds(*store, key, value);
        }
    }
    auto store = SettingsStore::Open(File().string());
    // The count catches what single lookups might miss: keys merged, such as "Gold" with "gold",
    // or extra rows.
    EXPECT_EQ(store->Count(), cases.size());
    for (const auto& [key, value] : cases) {
        ExpectHolds(*store, key, value);
    }
    EXPECT_EQ(Lines(LogLevel::Error) + Lines(LogLevel::Warning), 0);
}

// What another reader of the file (the next start after a kill) finds under `key`.
std::optional<std::string> OnDisk(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Keys are stored as blobs, and SQLite never treats a blob as equal to a text, so the
        // column is cast before it is compared.
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE CAST(key AS TEXT) = ?1", -1, &stmt, nullptr);
        // A length of -1 stops at the first zero byte, so this helper suits plain keys.
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite converts the number to text here: a stored 60 comes back as "60". No row
            // leaves the result empty.
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

TEST_F(SettingsStoreTest, ABatchReachesTheFileWholeWhenItEnds) {
    auto store = SettingsStore::Open(File().string());
    store->SetInt("Gold", 10);
    {
        SettingsStore::Batch batch(store.get());
        store->SetInt("Gold", 60);
        {
            // The inner batch ends first and must not write anything: the file still lacks
            // "MaxLevelPass" until the outer scope closes.
            SettingsStore::Batch inner(store.get()); // joins the outer one
            store->SetString("MaxLevelPass", "0_4");
        }
        store->Save(); // no checkpoint inside a batch
        EXPECT_EQ(store->GetInt("Gold", 0), 60) << "memory has it at once";
        EXPECT_EQ(OnDisk(File(), "Gold"), "10") << "a kill now keeps the old values, all of them";
        EXPECT_EQ(OnDisk(File(), "MaxLevelPass"), std::nullopt);
    }
    EXPECT_EQ(OnDisk(File(), "Gold"), "60");
    EXPECT_EQ(OnDisk(File(), "MaxLevelPass"), "0_4");
    // A batch on no store does nothing. It is still alive when the next value is set, and that
    // value goes straight to the file.
    SettingsStore::Batch none(nullptr);
    store->SetInt("Gold", 61);
    EXPECT_EQ(OnDisk(File(), "Gold"), "61") << "outside a batch every set is on disk at once";
}

TEST_F(SettingsStoreTest, SetOfAnotherKindReplacesTheValue) {
    // The position of each sample equals its index in Value, so the key "k02" stands for an
    // integer replaced by a string. All nine pairs are tried, including a kind replaced by itself.
    const Value samples[] = {std::int32_t{7}, 2.5f, std::string("s")};
    auto keyOf = [](std::size_t from, std::size_t to) {
        return "k" + std::to_string(from) + std::to_string(to);
    };
    {
        auto store = SettingsStore::Open(File().string());
        for (std::size_t from = 0; from < 3; ++from) {
            for (std::size_t to = 0; to < 3; ++to) {
                ASSERT_TRUE(Set(*store, keyOf(from, to), samples[from]));
                ASSERT_TRUE(Set(*store, keyOf(from, to), samples[to]));
                ExpectHolds(*store, keyOf(from, to), samples[to]);
            }
        }
    }
    auto store = SettingsStore::Open(File().string());
    // Nine rows for eighteen sets: the second set replaced the row and did not add one beside it.
    EXPECT_EQ(store->Count(), 9u);
    for (std::size_t from = 0; from < 3; ++from) {
        for (std::size_t to = 0; to < 3; ++to) {
            ExpectHolds(*store, keyOf(from, to), samples[to]);
        }
    }
}

TEST_F(SettingsStoreTest, MissingKeyGivesTheDefaults) {
    auto file = SettingsStore::Open(File().string());
    auto memory = SettingsStore::InMemory();
    // Both kinds of store must answer alike, so that code falling back to memory sees the same
    // defaults.
    for (SettingsStore* store : {file.get(), memory.get()}) {
        EXPECT_FALSE(store->HasKey("none"));
        EXPECT_FALSE(store->Get("none").has_value());
        EXPECT_EQ(store->GetInt("none", 7), 7);
        EXPECT_EQ(store->GetFloat("none", 2.5f), 2.5f);
        EXPECT_EQ(store->GetString("none", "def"), "def");
        EXPECT_EQ(store->GetString("none"), "");
    }
    // An empty path marks a store without a file. Other tests use this to notice a fallback to
    // memory.
    EXPECT_TRUE(memory->Path().empty());
}

TEST_F(SettingsStoreTest, DeletesAreDurable) {
    {
        auto store = SettingsStore::Open(File().string());
        store->SetInt("a", 1);
        store->SetFloat("b", 2.0f);
        store->SetString("c", "3");
        EXPECT_TRUE(store->DeleteKey("b"));
        // Deleting a key that does not exist counts as success, since the wanted state already
        // holds.
        EXPECT_TRUE(store->DeleteKey("absent"));
        EXPECT_FALSE(store->HasKey("b"));
    }
    {
        auto store = SettingsStore::Open(File().string());
        EXPECT_EQ(store->Count(), 2u);
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetInt("a"), 1);
        EXPECT_TRUE(store->DeleteAll());
        EXPECT_EQ(store->Count(), 0u);
        // Written after DeleteAll() and before closing, so the last reopening shows that the old
        // rows stay gone and the new one stays.
        EXPECT_TRUE(store->SetInt("after", 4));
    }
    auto store = SettingsStore::Open(File().string());
    EXPECT_EQ(store->Count(), 1u);
    EXPECT_EQ(store->GetInt("after"), 4);
}

TEST_F(SettingsStoreTest, OversizedKeysAndStringsAreRefused) {
    {
        auto store = SettingsStore::Open(File().string());
        // One byte over the limit; the round-trip test covers a key of exactly the limit.
        const std::string longKey(SettingsStore::kMaxKeyBytes + 1, 'k');
        EXPECT_FALSE(store->SetInt(longKey, 1));
        EXPECT_FALSE(store->HasKey(longKey));
        EXPECT_TRUE(Logged(LogLevel::Error, "refused key"));

        ASSERT_TRUE(store->SetString("s", "old"));
        // A refused string must leave the old value alone, both in memory and, as the reopening
        // below shows, in the file.
        EXPECT_FALSE(store->SetString("s", std::string(SettingsStore::kMaxStringBytes + 1, 'x')));
        EXPECT_EQ(store->GetString("s"), "old");
        EXPECT_EQ(store->Count(), 1u);
    }
    auto store = SettingsStore::Open(File().string());
    EXPECT_EQ(store->Count(), 1u);
    EXPECT_EQ(store->GetString("s"), "old");
}

TEST_F(SettingsStoreTest, CreatesMissingFolders) {
    // Neither "a" nor "a/b" exists yet, so two levels of folders have to be created.
    const fs::path nested = m_dir / "a" / "b" / "settings.db";
    {
        auto store = SettingsStore::Open(nested.string());
        EXPECT_EQ(store->Path(), nested.string());
        EXPECT_TRUE(store->SetInt("x", 3));
    }
    EXPECT_EQ(SettingsStore::Open(nested.string())->GetInt("x"), 3);
}

// Builds a real store of a few dozen pages, checkpointed into the main file and closed.
void MakeFilledStore(const fs::path& file) {
    auto store = SettingsStore::Open(file.string());
    for (int i = 0; i < 400; ++i) {
        // 400 values of 200 bytes make 80,000 bytes, far more than the three pages of 4096 that
        // the damage below needs.
        store->SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    }
    // The cases that cut or overwrite the main file need the rows to be in it, not in the
    // write-ahead log.
    store->Save();
}

TEST_F(SettingsStoreTest, CorruptFileIsMovedAsideAndReplaced) {
    const std::string garbage = [] {
        std::string bytes;
        // A fixed start value and wrapping unsigned arithmetic give the same 9000 bytes on every
        // run, so a failure can be repeated.
        std::uint32_t x = 12345;
        for (int i = 0; i < 9000; ++i) {
            x = x * 1103515245u + 12345u;
            bytes += static_cast<char>(x >> 24);
        }
        return bytes;
    }();
    struct Case {
        const char* name;
        // A plain function pointer takes lambdas without captures, which is why the garbage is
        // passed in as an argument.
        void (*make)(const fs::path& file, const std::string& garbage);
        bool withJournals; // garbage -wal and -shm files lie beside it
    };
    const Case cases[] = {
        {"garbage bytes", [](const fs::path& f, const std::string& g) { WriteBytes(f, g); }, true},
        {"short garbage", [](const fs::path& f, const std::string&) { WriteBytes(f, "not a database"); },
         false},
        {"truncated database",
         [](const fs::path& f, const std::string&) {
             MakeFilledStore(f);
             // Cuts off the last two fifths. The beginning stays intact, so the file still starts
             // like a proper database.
             fs::resize_file(f, fs::file_size(f) * 3 / 5);
         },
         false},
        {"damaged page",
         [](const fs::path& f, const std::string& g) {
             MakeFilledStore(f);
             std::string bytes = ReadBytes(f);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Page 3 begins at byte 2 * 4096 = 8192. Replacing 64 bytes with 64 keeps the file's
             // length, so the damage lies inside the page alone.
             bytes.replace(2 * 4096, 64, g.substr(0, 64)); // header and cell pointers of page 3
             WriteBytes(f, bytes);
         },
         false},
        {"table of the wrong shape",
         [](const fs::path& f, const std::string&) {
             RawExec(
                 f, "CREATE TABLE settings (name TEXT, score INTEGER); INSERT INTO settings VALUES ('a', 1)");
         },
         false},
        {"another program's database",
         [](const fs::path& f, const std::string&) {
             // A sound database without a settings table is treated like a damaged one: it is
             // moved aside, not written into.
             RawExec(f, "CREATE TABLE players (id INTEGER PRIMARY KEY)");
         },
         false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the count of moved files from including those of earlier
        // cases.
        const fs::path dir = m_dir / c.name;
        fs::create_directories(dir);
        const fs::path file = dir / "settings.db";
        c.make(file, garbage);
        if (c.withJournals) {
            WriteBytes(file.string() + "-wal", garbage.substr(0, 5000));
            WriteBytes(file.string() + "-shm", garbage.substr(100, 3000));
        }
        // Read before the store opens the file, because afterwards a new database stands in its
        // place.
        const std::string original = ReadBytes(file);
        // Building the damaged file may itself have opened a store, so its log lines are dropped
        // here.
        m_log.clear();

        {
            auto store = SettingsStore::Open(file.string());
            EXPECT_EQ(store->Path(), file.string()) << "fell back to memory";
            EXPECT_EQ(store->Count(), 0u);
            EXPECT_TRUE(Logged(LogLevel::Error, file.string() + "\" is unreadable"));
            EXPECT_TRUE(Logged(LogLevel::Error, ".corrupt-"));
            EXPECT_TRUE(store->SetString("after", "fresh"));
        }

        std::vector<fs::path> copies = CorruptCopies(dir);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(Logged(LogLevel::Error, copies[0].string()));
        // Comparing inside EXPECT_TRUE keeps two binary files out of the failure message.
        EXPECT_TRUE(ReadBytes(copies[0]) == original) << "the copy differs from the file it replaced";
        if (c.withJournals) {
            EXPECT_TRUE(ReadBytes(copies[0].string() + "-wal") == garbage.substr(0, 5000));
            // The shared-memory file is only an index SQLite rebuilds as it reads; it moves along.
            EXPECT_TRUE(fs::exists(copies[0].string() + "-shm"));
        }

        // The second opening must be quiet, find the value written after the replacement and move
        // nothing more aside.
        m_log.clear();
        auto store = SettingsStore::Open(file.string());
        EXPECT_EQ(store->GetString("after"), "fresh");
        EXPECT_EQ(Lines(LogLevel::Error) + Lines(LogLevel::Warning), 0);
        EXPECT_EQ(CorruptCopies(dir).size(), 1u);
    }
}

TEST_F(SettingsStoreTest, RowsItCannotReadAreSkippedWithAWarning) {
    // The temporary store is destroyed at the end of this statement, so the rows below go into a
    // closed file.
    SettingsStore::Open(File().string())->SetInt("good", 1);
    // Each row breaks one rule: kind 9 is unknown, 4294967296 is 2^32 and does not fit in 32 bits,
    // and 'abc' is text under a numeric kind.
    RawExec(File(), "INSERT INTO settings VALUES (CAST('future' AS BLOB), 9, 1);"
                    "INSERT INTO settings VALUES (CAST('wide' AS BLOB), 0, 4294967296);"
                    "INSERT INTO settings VALUES (CAST('texty' AS BLOB), 0, 'abc');");

    auto store = SettingsStore::Open(File().string());
    EXPECT_EQ(store->Path(), File().string());
    EXPECT_EQ(store->Count(), 1u);
    EXPECT_EQ(store->GetInt("good"), 1);
    EXPECT_TRUE(Logged(LogLevel::Warning, "\"future\" (unknown kind 9)"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "\"wide\""));
    EXPECT_TRUE(Logged(LogLevel::Warning, "\"texty\""));
    EXPECT_EQ(Lines(LogLevel::Error), 0);
    // Bad rows alone do not make a file corrupt: it stays in place and its good rows are kept.
    EXPECT_TRUE(CorruptCopies(m_dir).empty());
}

TEST_F(SettingsStoreTest, UnopenablePathFallsBackToMemory) {
    const fs::path folder = m_dir / "folder";
    fs::create_directories(folder);
    const fs::path plainFile = m_dir / "plain";
    WriteBytes(plainFile, "x");
    // The first path is itself a folder. The second has a plain file where its parent folder
    // should be, so that folder cannot be created.
    for (const fs::path& path : {folder, plainFile / "settings.db"}) {
        SCOPED_TRACE(path.string());
        m_log.clear();
        auto store = SettingsStore::Open(path.string());
        EXPECT_TRUE(store->Path().empty());
        EXPECT_TRUE(Logged(LogLevel::Error, path.string()));
        EXPECT_TRUE(Logged(LogLevel::Error, "in memory only"));
        EXPECT_TRUE(store->SetInt("k", 5));
        EXPECT_EQ(store->GetInt("k"), 5);
    }
    // Nothing was moved aside: the folder is no corrupt store.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(CorruptCopies(m_dir).empty());
}

TEST_F(SettingsStoreTest, FailedWriteIsReportedAndRetriedBySave) {
    auto store = SettingsStore::Open(File().string());
    ASSERT_TRUE(store->SetInt("stay", 1));

    // Another connection holding the write lock makes the write fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without changing anything in the file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store->SetInt("k", 5));
    EXPECT_FALSE(store->DeleteKey("stay"));
    EXPECT_TRUE(Logged(LogLevel::Error, "cannot write key \"k\""));
    // Memory takes the new value although the write failed, so the running program goes on with
    // it.
    EXPECT_EQ(store->GetInt("k"), 5);
    EXPECT_FALSE(store->SetInt("k", 5)) << "an equal value must not hide the failed write";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // With the lock gone, Save() must write both things that failed, the set and the delete.
    EXPECT_TRUE(store->Save());
    // Closed before the next Open(). Assigning directly would open the second store while the
    // first still had the file open.
    store.reset();
    store = SettingsStore::Open(File().string());
    EXPECT_EQ(store->GetInt("k"), 5);
    EXPECT_FALSE(store->HasKey("stay"));
}

TEST_F(SettingsStoreTest, SharedStoreIsClearedWhenDestroyed) {
    auto store = SettingsStore::InMemory();
    // Registers a pointer without taking ownership. The store's destructor has to clear it, or
    // Shared() would hand out a dangling pointer.
    SettingsStore::SetShared(store.get());
    EXPECT_EQ(SettingsStore::Shared(), store.get());
    store.reset();
    EXPECT_EQ(SettingsStore::Shared(), nullptr);
}

// --- crash safety -------------------------------------------------------------------------------

std::string Pattern(int i) {
    // Length and letter both follow from i: for 100 the length is 3700 % 3000 = 700 and the letter
    // is 'A' + 22, a 'W'. Iterations 16 apart share a key but differ in length by 592 modulo 3000,
    // so a stale text is noticed.
    return std::string(static_cast<std::size_t>(i * 37 % 3000), static_cast<char>('A' + i % 26));
}

std::string RoundKey(int round, int i) {
    // The round is part of the key, so "r2/5" does not overwrite what an earlier round confirmed.
    return "r" + std::to_string(round) + "/" + std::to_string(i);
}

// The child: writes in a loop and reports each iteration whose sets all returned through `fd`.
[[noreturn]] void WriteUntilKilled(const std::string& file, int round, int fd) {
    auto store = SettingsStore::Open(file);
    if (store->Path().empty()) {
        // _exit skips the exit handlers and buffers that the child inherited from the test
        // process. The codes 2 and 3 appear in the parent's failure message.
        _exit(2);
    }
    for (int i = 0; i < 1000000; ++i) {
        // The sets run in this order and stop at the first failure, so "last" is written after the
        // other two.
        bool ok = store->SetInt(RoundKey(round, i), i) &&
                  store->SetString("text" + std::to_string(i % 16), Pattern(i)) && store->SetInt("last", i);
        // True for i = 96, 193 and so on.
        if (i % 97 == 96) {
            ok = store->Save() && ok; // so some kills land inside a checkpoint
        }
        // The report goes out after all the sets have returned, so whatever arrives in the pipe
        // must be found in the file.
        if (!ok || write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
            _exit(3);
        }
    }
    _exit(0);
}

TEST_F(SettingsStoreTest, ConfirmedSetsSurviveSigkill) {
    // Confirmations to wait for before the kill; 0 kills the child while it may still be opening.
    const int killAfter[] = {0, 1, 40, 300, 1500, 7};
    // Kept over all rounds, so each reopening also checks what earlier rounds confirmed.
    std::map<std::string, int> confirmed;
    for (int round = 0; round < static_cast<int>(std::size(killAfter)); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Does not return, so the child cannot run on into the parent's half of the test.
            WriteUntilKilled(File().string(), round, fds[1]);
        }
        // The parent gives up its own writing end. Otherwise the pipe would not report its end
        // when the child dies, and the draining loop below would wait for ever.
        close(fds[1]);

        int last = -1;
        auto readOne = [&] {
            int i = 0;
            std::size_t got = 0;
            // A read may return part of the number, so it is collected until all its bytes are
            // there. An interrupted read is tried again; the end of the pipe or an error gives
            // false.
            while (got < sizeof i) {
                ssize_t n = read(fds[0], reinterpret_cast<char*>(&i) + got, sizeof i - got);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    return false;
                }
                got += static_cast<std::size_t>(n);
            }
            confirmed[RoundKey(round, i)] = i;
            last = i;
            return true;
        };
        for (int n = 0; n < killAfter[round] && readOne(); ++n) {
        }
        kill(pid, SIGKILL);
        // Bytes already in the pipe outlive the child. They are confirmations too, and they have
        // to be checked like the others.
        while (readOne()) { // what the child confirmed before it died
        }
        close(fds[0]);
        int status = 0;
        // Waiting makes sure that the child is gone, and its file locks with it, before the file
        // is opened again.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself: " << status;
        if (killAfter[round] > 0) {
            // Reports start at 0 and arrive in order, so after 40 of them the last is at least 39.
            ASSERT_GE(last, killAfter[round] - 1);
        }

        m_log.clear();
        auto store = SettingsStore::Open(File().string());
        ASSERT_EQ(store->Path(), File().string());
        EXPECT_EQ(Lines(LogLevel::Error) + Lines(LogLevel::Warning), 0);
        for (const auto& [key, value] : confirmed) {
            // Confirmed values are 0 or more, so the default of -1 cannot hide a missing key.
            ASSERT_EQ(store->GetInt(key, -1), value) << key;
        }
        // Without a confirmation in this round there is nothing to compare. Otherwise the text
        // under last % 16 is settled, since the next iteration writes another slot: after 39,
        // which uses slot 7, comes 40 with slot 8.
        if (last >= 0) {
            // Only iteration last + 1 may have begun after the last confirmation.
            EXPECT_EQ(store->GetString("text" + std::to_string(last % 16)), Pattern(last));
            int stored = store->GetInt("last", -1);
            // One more than the last report is allowed: the kill may fall after the set and before
            // its report is sent.
            EXPECT_TRUE(stored == last || stored == last + 1) << stored;
        }
        // The store is closed first, so the integrity check reads the file as the store leaves it.
        store.reset();
        EXPECT_EQ(IntegrityCheck(File()), "ok");
        EXPECT_TRUE(CorruptCopies(m_dir).empty());
    }
}

} // namespace
} // namespace engine
