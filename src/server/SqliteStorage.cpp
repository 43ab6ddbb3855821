/*
 * Stores players, best values, race runs and analytics in SQLite, and answers rank queries from
 * ordered indexes held in memory. Writes queue up in Write, and one waiting thread runs the whole
 * batch in a single transaction on the writer connection; index changes are applied only after the
 * commit. Reads lease a pooled read-only connection, fetch rows with SQL and get the rank by
 * counting smaller keys in the matching index. For an in-memory database, reads borrow the writer
 * under its mutex instead. One sequence counter, shared by the ranked tables, breaks ties in
 * favour of the earlier entry.
 */
#include "server/OrderIndex.h"
#include "server/RunFrames.h"
#include "server/ScopedTransaction.h"
#include "server/Storage.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace halvex::server {

namespace {

// Marks a database file as ours ("HVXS"), so a foreign file is refused instead of altered.
constexpr int kApplicationId = 0x48565853;
// Written to user_version on each open; Init refuses a file that carries a higher number. The
// schema's IF NOT EXISTS clauses leave existing tables as they are, so a changed column needs a
// migration step as well as a new number here.
constexpr int kSchemaVersion = 1;

// Runs on each open, hence IF NOT EXISTS throughout. The order indexes match the ORDER BY of the
// top queries, so a top list is read straight from the index without a sort. racing_totals is
// derived data: for each player, the number of levels with a run and the sum of the best times,
// kept in step with runs by SubmitRun. AUTOINCREMENT keeps analytics numbers from being reused, so
// a reader can resume after the last number it saw.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY,
    machine TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL DEFAULT '',
    country INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS bests (
    rank_type INTEGER NOT NULL,
    player_id INTEGER NOT NULL,
    value REAL NOT NULL,
    seq INTEGER NOT NULL,
    PRIMARY KEY (rank_type, player_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS bests_order ON bests (rank_type, value DESC, seq);
CREATE TABLE IF NOT EXISTS runs (
    chapter INTEGER NOT NULL,
    level INTEGER NOT NULL,
    player_id INTEGER NOT NULL,
    car_id INTEGER NOT NULL,
    time INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    frames BLOB NOT NULL,
    PRIMARY KEY (chapter, level, player_id)
);
CREATE INDEX IF NOT EXISTS runs_order ON runs (chapter, level, time, seq);
CREATE TABLE IF NOT EXISTS racing_totals (
    player_id INTEGER PRIMARY KEY,
    levels INTEGER NOT NULL,
    total INTEGER NOT NULL,
    seq INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS racing_order ON racing_totals (levels DESC, total, seq);
CREATE TABLE IF NOT EXISTS analytics (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    received_ms INTEGER NOT NULL,
    body TEXT NOT NULL
);
)sql";

// The statements, one string each; connections cache them prepared, keyed by address.
const char* const kFindPlayer = "SELECT id, nickname, country FROM players WHERE machine = ?1";
// DO NOTHING leaves a known player's nickname and country untouched; a new player gets the column
// defaults.
const char* const kEnsurePlayer =
    "INSERT INTO players (machine) VALUES (?1) ON CONFLICT (machine) DO NOTHING";
const char* const kPlayerId = "SELECT id FROM players WHERE machine = ?1";
// The upsert names only the nickname in its update, so an existing country survives. INSERT OR
// REPLACE would delete the row and give the player a new id, cutting the link to the stored bests
// and runs.
const char* const kSetNick = "INSERT INTO players (machine, nickname) VALUES (?1, ?2) "
                             "ON CONFLICT (machine) DO UPDATE SET nickname = excluded.nickname";
const char* const kSetCountry = "INSERT INTO players (machine, country) VALUES (?1, ?2) "
                                "ON CONFLICT (machine) DO UPDATE SET country = excluded.country";
const char* const kUpdateNick = "UPDATE players SET nickname = ?2 WHERE id = ?1";
const char* const kBest = "SELECT value, seq FROM bests WHERE rank_type = ?1 AND player_id = ?2";
// REPLACE acts on the primary key (rank_type, player_id), so a player holds at most one best per
// ranking.
const char* const kPutBest =
    "INSERT OR REPLACE INTO bests (rank_type, player_id, value, seq) VALUES (?1, ?2, ?3, ?4)";
const char* const kTopBests = "SELECT p.machine, p.nickname, p.country, b.value FROM bests b "
                              "JOIN players p ON p.id = b.player_id WHERE b.rank_type = ?1 "
                              "ORDER BY b.value DESC, b.seq LIMIT ?2";
// The rank type is tested in the ON clause, not in WHERE, so a known player without a best still
// yields a row, with null value and seq. SelfRow relies on that to return the nickname and country
// of an unranked player.
const char* const kSelfBest =
    "SELECT p.nickname, p.country, b.value, b.seq FROM players p "
    "LEFT JOIN bests b ON b.player_id = p.id AND b.rank_type = ?1 WHERE p.machine = ?2";
// More levels beat a lower total time: 5 levels in 300000 rank above 4 levels in 200000. With
// equal levels the smaller total wins, then the smaller seq.
const char* const kTopRacing =
    "SELECT p.machine, p.nickname, p.country, t.total, t.levels FROM racing_totals t "
    "JOIN players p ON p.id = t.player_id ORDER BY t.levels DESC, t.total, t.seq LIMIT ?1";
const char* const kSelfRacing = "SELECT p.nickname, p.country, t.total, t.levels, t.seq FROM players p "
                                "LEFT JOIN racing_totals t ON t.player_id = p.id WHERE p.machine = ?1";
const char* const kTotals = "SELECT levels, total, seq FROM racing_totals WHERE player_id = ?1";
const char* const kPutTotals = "INSERT OR REPLACE INTO racing_totals (player_id, levels, total, seq) "
                               "VALUES (?1, ?2, ?3, ?4)";
const char* const kRun = "SELECT time, seq FROM runs WHERE chapter = ?1 AND level = ?2 AND player_id = ?3";
const char* const kPutRun =
    "INSERT OR REPLACE INTO runs (chapter, level, player_id, car_id, time, seq, frames) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
const char* const kTopRuns = "SELECT p.machine, p.nickname, r.time, r.car_id FROM runs r "
                             "JOIN players p ON p.id = r.player_id WHERE r.chapter = ?1 AND r.level = ?2 "
                             "ORDER BY r.time, r.seq LIMIT ?3";
const char* const kSelfRun = "SELECT p.id, p.nickname, r.time, r.seq, r.car_id FROM players p "
                             "LEFT JOIN runs r ON r.player_id = p.id AND r.chapter = ?1 AND r.level = ?2 "
                             "WHERE p.machine = ?3";
// Picks the closest run ahead of the given time. With an own time of 5000 and others at 4200, 4700
// and 5300 it returns 4700. Among equal times the higher seq is taken, which is the one ranked
// directly ahead of the asking player. A run that ties the own time does not count as faster.
const char* const kFasterRun =
    "SELECT p.machine, r.car_id, r.time, r.seq, r.frames FROM runs r "
    "JOIN players p ON p.id = r.player_id WHERE r.chapter = ?1 AND r.level = ?2 "
    "AND r.time < ?3 AND r.player_id <> ?4 ORDER BY r.time DESC, r.seq DESC LIMIT 1";
// Returns the same columns in the same order as kFasterRun, because FindOpponent reads both
// results with one lambda.
const char* const kBestOtherRun =
    "SELECT p.machine, r.car_id, r.time, r.seq, r.frames FROM runs r "
    "JOIN players p ON p.id = r.player_id WHERE r.chapter = ?1 AND r.level = ?2 "
    "AND r.player_id <> ?3 ORDER BY r.time, r.seq LIMIT 1";
const char* const kPutAnalytics = "INSERT INTO analytics (received_ms, body) VALUES (?1, ?2)";
const char* const kReadAnalytics =
    "SELECT seq, received_ms, body FROM analytics WHERE seq > ?1 ORDER BY seq LIMIT ?2";
const char* const kInsertImported = "INSERT INTO players (machine, nickname, country) VALUES (?1, ?2, ?3) "
                                    "ON CONFLICT (machine) DO NOTHING";
// The three load queries must sort exactly as the keys from BestKey, RacingKey and RunKey do,
// since LoadIndexes appends the rows in the order they arrive.
const char* const kLoadBests = "SELECT value, seq FROM bests WHERE rank_type = ?1 ORDER BY value DESC, seq";
const char* const kLoadRacing =
    "SELECT levels, total, seq FROM racing_totals ORDER BY levels DESC, total, seq";
const char* const kLoadRuns = "SELECT chapter, level, time, seq FROM runs ORDER BY chapter, level, time, seq";
// MAX over an empty table is null, and the outer MAX skips nulls: 12, null and 9 give 12. Only
// when all three tables are empty is the result itself null.
const char* const kMaxSeq = "SELECT MAX(s) FROM (SELECT MAX(seq) AS s FROM bests UNION ALL "
                            "SELECT MAX(seq) FROM runs UNION ALL SELECT MAX(seq) FROM racing_totals)";

void LogError(const std::string& what) {
    engine::Log::Error("server storage: " + what);
}

// One SQLite connection with its prepared statements. Used by one thread at a time.
class Conn {
public:
    // Opens the writer, which may create the file, or a read-only reader. Returns null with error
    // set on failure.
    static std::unique_ptr<Conn> Open(const std::string& path, bool writer, std::string& error) {
        sqlite3* db = nullptr;
        // NOMUTEX turns off SQLite's own locking of the connection, so callers must keep it to one
        // thread at a time: the writer through m_writeMutex, a reader by being out of the pool
        // while leased.
        const int flags = (writer ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                          SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle must be
        // closed too. Wrapping it before the check lets the destructor do so on both paths.
        auto conn = std::unique_ptr<Conn>(new Conn(db));
        if (rc != SQLITE_OK) {
            // The handle is null only when SQLite could not allocate it; then the text has to come
            // from the result code.
            error = "cannot open \"" + path + "\": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            return nullptr;
        }
        sqlite3_extended_result_codes(db, 1);
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db, 5000);
        return conn;
    }

    // Statements are finalized before the connection closes; sqlite3_close_v2 would otherwise keep
    // the handle alive until the last of them is gone. A null handle from a failed open is
    // accepted.
    ~Conn() {
        for (auto& [sql, stmt] : m_statements) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(m_db);
    }

    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    sqlite3* Db() const { return m_db; }

    /// The cached prepared statement of `sql` (a string constant), null on failure (logged).
    sqlite3_stmt* Statement(const char* sql) {
        // The lookup compares pointers, not text. A string built at run time must not be passed
        // here: its address could later hold other SQL and would then return the wrong statement.
        // Such strings go through Exec.
        const auto it = m_statements.find(sql);
        if (it != m_statements.end()) {
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        // PERSISTENT tells SQLite that the statement will be kept for long, which suits a cache
        // that holds it until the connection closes. A failed prepare is not cached, so the next
        // use tries again.
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            LogError(std::string("prepare failed: ") + sqlite3_errmsg(m_db));
            return nullptr;
        }
        m_statements.emplace(sql, stmt);
        return stmt;
    }

    /// Runs statements without results (schema, pragmas, transactions); false on failure.
    bool Exec(const char* sql, std::string* error = nullptr) {
        char* message = nullptr;
        // Not cached, so the text may be a temporary. A failure goes to the caller's error string
        // if one is given, and to the log otherwise, not to both.
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            if (error) {
                *error = text;
            } else {
                LogError(std::string("\"") + sql + "\" failed: " + text);
            }
            return false;
        }
        return true;
    }

private:
    explicit Conn(sqlite3* db) : m_db(db) {}
    sqlite3* m_db;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

// One use of a cached statement: bind, step, read columns; reset when it goes out of scope.
class Query {
public:
    // Two live Query objects for the same SQL on one connection would share one statement and
    // disturb each other's position and bindings, so keep each in its own scope. If the prepare
    // failed, the statement is null and the first Bind or Next marks the query as failed.
    Query(Conn& conn, const char* sql) : m_conn(conn), m_stmt(conn.Statement(sql)) {}
    ~Query() {
        if (m_stmt) {
            // The reset ends the read that an unfinished SELECT keeps open; without it a pooled
            // connection would hold on to an old snapshot and hinder checkpoints. Clearing the
            // bindings keeps the next user from inheriting old values.
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters count from 1, while the column readers below count from 0. Binds can be chained
    // without checks, because a failure is remembered and surfaces in Next or Run.
    Query& Bind(int i, std::int64_t v) {
        Check(m_stmt ? sqlite3_bind_int64(m_stmt, i, v) : SQLITE_ERROR);
        return *this;
    }
    Query& Bind(int i, double v) {
        Check(m_stmt ? sqlite3_bind_double(m_stmt, i, v) : SQLITE_ERROR);
        return *this;
    }
    Query& Bind(int i, std::string_view v) {
        // TRANSIENT makes SQLite copy the bytes at once, so the view need not outlive the call.
        Check(m_stmt ? sqlite3_bind_text64(m_stmt, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
                     : SQLITE_ERROR);
        return *this;
    }
    Query& BindBlob(int i, const void* data, std::size_t size) {
        // A null pointer would bind SQL NULL, which the NOT NULL frames column rejects. An empty
        // vector may have null data, so size 0 passes a non-null pointer and stores a zero-length
        // blob.
        Check(m_stmt ? sqlite3_bind_blob64(m_stmt, i, size ? data : "", size, SQLITE_TRANSIENT)
                     : SQLITE_ERROR);
        return *this;
    }

    /// Advances to the next row: true with a row; false at the end or on an error (see Failed()).
    bool Next() {
        // After a failed bind the statement is not stepped at all, so it cannot run with a
        // parameter missing.
        if (!m_stmt || m_failed) {
            m_failed = true;
            return false;
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            m_failed = true;
            LogError(std::string("statement failed: ") + sqlite3_errmsg(m_conn.Db()));
        }
        return false;
    }
    /// Runs a statement without rows; false on an error.
    bool Run() {
        // A statement that does return a row also counts as success here; only an error makes the
        // result false.
        Next();
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

    // The column readers are valid only after Next returned true and before the next step. Text
    // and Blob return copies, so their results outlive the query.
    bool IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    std::int64_t Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double Real(int col) const { return sqlite3_column_double(m_stmt, col); }
    std::string Text(int col) const {
        // The text is fetched before its length, because the fetch may convert the value and so
        // change the byte count. Using the length rather than a terminator keeps embedded zero
        // bytes.
        const auto* text = sqlite3_column_text(m_stmt, col);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)))
                    : std::string();
    }
    std::vector<std::uint8_t> Blob(int col) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, col));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col));
        // SQLite returns a null pointer for a zero-length blob as well as for NULL; both become an
        // empty vector.
        return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
    }

private:
    void Check(int rc) {
        // Only the first failure of a chain is logged.
        if (rc != SQLITE_OK && !m_failed) {
            m_failed = true;
            LogError(std::string("bind failed: ") + sqlite3_errstr(rc));
        }
    }
    Conn& m_conn;
    sqlite3_stmt* m_stmt;
    bool m_failed = false;
};

// A transaction that rolls back unless committed.
struct Transaction : ScopedTransaction<Conn> {
    // IMMEDIATE takes the write lock at the start instead of at the first changing statement, so a
    // busy database stops the batch before any of its writes has run.
    explicit Transaction(Conn& conn) : ScopedTransaction<Conn>(conn, "BEGIN IMMEDIATE") {}
};

// The smaller key is the better place, so the value is negated: 900 with seq 3 becomes {-900, 0,
// 3} and precedes 750 at {-750, 0, 1}. Must agree with ORDER BY value DESC, seq in the SQL.
RankKey BestKey(double value, std::int64_t seq) {
    return {-value, 0, seq};
}
// Matches ORDER BY levels DESC, total, seq: 12 levels in 340000 with seq 7 give {-12, 340000, 7}.
RankKey RacingKey(std::int64_t levels, std::int64_t total, std::int64_t seq) {
    return {-static_cast<double>(levels), total, seq};
}
// Times rank ascending, so they are not negated.
RankKey RunKey(std::int64_t time, std::int64_t seq) {
    return {static_cast<double>(time), 0, seq};
}

class SqliteStorage final : public Storage {
public:
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, int journalPages,
                                               std::string& error) {
        auto storage = std::unique_ptr<SqliteStorage>(new SqliteStorage(path, journalPages));
        if (!storage->Init(error)) {
            return nullptr;
        }
        return storage;
    }

    ~SqliteStorage() override {
        {
            std::lock_guard lock(m_writeMutex);
            // The writer is null when Init failed before opening it. Otherwise the checkpoint
            // moves the journal's content into the database file and empties the journal before
            // the connection closes.
            if (!m_memory && m_writer) {
                m_writer->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
            }
            m_writer.reset();
        }
        // The connections are closed before the lock file, so another server cannot take over the
        // database while this one still has it open.
        m_pool.clear();
        if (m_lockFd >= 0) {
            close(m_lockFd); // also releases the lock
        }
    }

    std::optional<PlayerInfo> FindPlayer(std::string_view machine, bool& ok) override {
        // The lease is declared before the query so that it is destroyed after it: the statement
        // is reset before its connection returns to the pool, where another thread may take it at
        // once. The other reading methods keep the same order.
        Lease lease = Read();
        Query q(*lease.conn, kFindPlayer);
        q.Bind(1, machine);
        std::optional<PlayerInfo> result;
        if (q.Next()) {
            result = PlayerInfo{std::string(machine), q.Text(1), static_cast<std::int32_t>(q.Int(2))};
        }
        // Tells the two empty results apart: true means that the player is unknown, false that the
        // lookup failed.
        ok = !q.Failed();
        return result;
    }

    bool SetNickName(std::string_view machine, std::string_view nickName) override {
        // Names are not part of any rank key, so nothing is queued for the indexes. The write
        // still raises m_writes, which makes Ranking fetch the new name instead of using its
        // cached rows.
        return Write([&](After&) {
            Query q(*m_writer, kSetNick);
            q.Bind(1, machine).Bind(2, nickName);
            return q.Run();
        });
    }

    bool SetCountry(std::string_view machine, std::int32_t countryId) override {
        return Write([&](After&) {
            Query q(*m_writer, kSetCountry);
            q.Bind(1, machine).Bind(2, static_cast<std::int64_t>(countryId));
            return q.Run();
        });
    }

    // Stores the value only if it beats the player's current best, and returns in best the one
    // that stands afterwards. The nickname is saved even when the value is no improvement; an
    // empty one leaves the stored name alone.
    bool SubmitBest(RankType type, std::string_view machine, std::string_view nickName, double value,
                    double& best) override {
        if (type == RankType::Racing) {
            return false; // racing values come only from runs
        }
        return Write([&](After& after) {
            std::int64_t player = 0;
            if (!EnsurePlayer(machine, player)) {
                return false;
            }
            if (!nickName.empty()) {
                Query q(*m_writer, kUpdateNick);
                if (!q.Bind(1, player).Bind(2, nickName).Run()) {
                    return false;
                }
            }
            std::optional<RankKey> old;
            double oldValue = 0.0;
            {
                Query q(*m_writer, kBest);
                q.Bind(1, static_cast<std::int64_t>(type)).Bind(2, player);
                if (q.Next()) {
                    oldValue = q.Real(0);
                    old = BestKey(oldValue, q.Int(1));
                }
                if (q.Failed()) {
                    return false;
                }
            }
            // An equal value counts as no improvement, so the row keeps its older seq and with it
            // its place ahead of later ties.
            if (old && value <= oldValue) {
                best = oldValue;
                return true;
            }
            // m_seq moves on only once the row is stored. The number is taken inside the batch
            // under m_writeMutex, so no two writes can draw the same one.
            const std::int64_t seq = m_seq + 1;
            Query q(*m_writer, kPutBest);
            // The numeric value of the rank type goes into the table, so renumbering RankType
            // would detach the rows already stored.
            if (!q.Bind(1, static_cast<std::int64_t>(type))
                     .Bind(2, player)
                     .Bind(3, value)
                     .Bind(4, seq)
                     .Run()) {
                return false;
            }
            m_seq = seq;
            best = value;
            // Runs after the commit, on whichever thread leads the batch and after this call's
            // locals may no longer be needed, so everything is captured by value. The old key must
            // be the exact one inserted earlier, seq included, or the erase would not match it.
            after.push_back([this, type, old, key = BestKey(value, seq)] {
                OrderIndex& order = BestIndex(type);
                if (old) {
                    order.Erase(*old);
                }
                order.Insert(key);
            });
            return true;
        });
    }

    // Fills the top rows from the cache or from SQL and looks up the asking player's own row each
    // time.
    bool Ranking(RankType type, std::string_view machine, std::size_t count, RankPage& page) override {
        page = RankPage{};
        page.self.machine = std::string(machine);
        // The top rows are the same for every asking player until something is written.
        const std::uint64_t version = m_writes.load(std::memory_order_acquire);
        // The type minus one must fall in 0 to 2, the slots of m_topCache. Each slot holds one
        // result, so a request with another count replaces it.
        TopCache& cache = m_topCache[static_cast<std::size_t>(type) - 1];
        bool cached = false;
        {
            std::lock_guard lock(cache.mutex);
            if (cache.version == version && cache.count == count) {
                page.top = cache.rows;
                cached = true;
            }
        }
        Lease lease = Read();
        Conn& conn = *lease.conn;
        if (!cached) {
            const bool racing = type == RankType::Racing;
            Query q(conn, racing ? kTopRacing : kTopBests);
            if (racing) {
                q.Bind(1, static_cast<std::int64_t>(count));
            } else {
                q.Bind(1, static_cast<std::int64_t>(type)).Bind(2, static_cast<std::int64_t>(count));
            }
            while (q.Next()) {
                RankRow row;
                // Rows arrive in rank order, so the position is the rank: the first row gets 0 +
                // 1.
                row.rank = static_cast<std::int64_t>(page.top.size()) + 1;
                row.machine = q.Text(0);
                row.nickName = q.Text(1);
                row.countryId = static_cast<std::int32_t>(q.Int(2));
                // For racing, column 3 is the total time and column 4 the number of levels; the
                // other rankings have no column 4.
                row.value = q.Real(3);
                row.levels = racing ? q.Int(4) : 0;
                page.top.push_back(std::move(row));
            }
            if (q.Failed()) {
                return false;
            }
            std::lock_guard lock(cache.mutex);
            cache.version = version;
            cache.count = count;
            cache.rows = page.top;
        }
        return SelfRow(conn, type, machine, page.self);
    }

    bool RankOf(RankType type, std::string_view machine, std::int64_t& rank) override {
        Lease lease = Read();
        RankRow row;
        if (!SelfRow(*lease.conn, type, machine, row)) {
            return false;
        }
        rank = row.rank;
        return true;
    }

    // Keeps the player's best run per level and carries the change over into the racing totals in
    // the same transaction. A run that is no faster still returns true, with improved left false.
    bool SubmitRun(const RaceRun& run, bool& improved) override {
        improved = false;
        return Write([&](After& after) {
            std::int64_t player = 0;
            if (!EnsurePlayer(run.machine, player)) {
                return false;
            }
            std::optional<std::pair<std::int64_t, std::int64_t>> old; // time, seq
            {
                Query q(*m_writer, kRun);
                q.Bind(1, static_cast<std::int64_t>(run.chapter))
                    .Bind(2, static_cast<std::int64_t>(run.level))
                    .Bind(3, player);
                if (q.Next()) {
                    old = std::make_pair(q.Int(0), q.Int(1));
                }
                if (q.Failed()) {
                    return false;
                }
            }
            // An equal time keeps the earlier run, its frames and its seq.
            if (old && run.time >= old->first) {
                return true;
            }
            const std::int64_t seq = m_seq + 1;
            {
                // The scope ends the query and frees the packed frames before the totals are
                // handled.
                const std::vector<std::uint8_t> blob = PackFrames(run.frames);
                Query q(*m_writer, kPutRun);
                q.Bind(1, static_cast<std::int64_t>(run.chapter))
                    .Bind(2, static_cast<std::int64_t>(run.level))
                    .Bind(3, player)
                    .Bind(4, static_cast<std::int64_t>(run.carId))
                    .Bind(5, run.time)
                    .Bind(6, seq)
                    .BindBlob(7, blob.data(), blob.size());
                if (!q.Run()) {
                    return false;
                }
            }
            std::optional<RankKey> oldTotals;
            std::int64_t levels = 0;
            std::int64_t total = 0;
            {
                Query q(*m_writer, kTotals);
                q.Bind(1, player);
                if (q.Next()) {
                    levels = q.Int(0);
                    total = q.Int(1);
                    oldTotals = RacingKey(levels, total, q.Int(2));
                }
                if (q.Failed()) {
                    return false;
                }
            }
            // Only the best time of each level counts. From 3 levels and 180000, improving a level
            // from 60000 to 55000 gives 3 levels and 175000; a first run of 42000 on a new level
            // gives 4 levels and 222000.
            if (old) {
                total += run.time - old->first;
            } else {
                levels += 1;
                total += run.time;
            }
            Query q(*m_writer, kPutTotals);
            // The run and the totals share one seq, so a player who reaches the same levels and
            // total later ranks behind.
            if (!q.Bind(1, player).Bind(2, levels).Bind(3, total).Bind(4, seq).Run()) {
                return false;
            }
            m_seq = seq;
            improved = true;
            after.push_back([this, old, oldTotals, seq, levels, total, chapter = run.chapter, lvl = run.level,
                             time = run.time] {
                // The subscript creates the level's index on its first run. That is allowed here
                // because RunBatch holds m_indexMutex exclusively.
                OrderIndex& level = m_levels[{chapter, lvl}];
                if (old) {
                    level.Erase(RunKey(old->first, old->second));
                }
                level.Insert(RunKey(time, seq));
                if (oldTotals) {
                    m_racing.Erase(*oldTotals);
                }
                m_racing.Insert(RacingKey(levels, total, seq));
            });
            return true;
        });
    }

    // The top rows come from SQL on each call, without a cache. A player without a run here gets
    // only the nickname filled in, and an unknown one only the machine.
    bool LevelRanking(std::int32_t chapter, std::int32_t level, std::string_view machine, std::size_t count,
                      LevelPage& page) override {
        page = LevelPage{};
        page.self.machine = std::string(machine);
        Lease lease = Read();
        Conn& conn = *lease.conn;
        {
            Query q(conn, kTopRuns);
            q.Bind(1, static_cast<std::int64_t>(chapter))
                .Bind(2, static_cast<std::int64_t>(level))
                .Bind(3, static_cast<std::int64_t>(count));
            while (q.Next()) {
                LevelRow row;
                row.rank = static_cast<std::int64_t>(page.top.size()) + 1;
                row.machine = q.Text(0);
                row.nickName = q.Text(1);
                row.time = q.Int(2);
                row.carId = static_cast<std::int32_t>(q.Int(3));
                page.top.push_back(std::move(row));
            }
            if (q.Failed()) {
                return false;
            }
        }
        Query q(conn, kSelfRun);
        q.Bind(1, static_cast<std::int64_t>(chapter))
            .Bind(2, static_cast<std::int64_t>(level))
            .Bind(3, machine);
        if (q.Next()) {
            page.self.nickName = q.Text(1);
            if (!q.IsNull(2)) {
                page.self.time = q.Int(2);
                page.self.carId = static_cast<std::int32_t>(q.Int(4));
                page.self.rank = LevelRank(chapter, level, RunKey(page.self.time, q.Int(3)));
            }
        }
        return !q.Failed();
    }

    // Prefers the run just ahead of the player's own and otherwise takes the fastest run of anyone
    // else. That covers a player without a run and one who already leads. With no other runs on
    // the level it returns true and found stays false.
    bool FindOpponent(std::int32_t chapter, std::int32_t level, std::string_view machine,
                      OpponentRun& opponent, bool& found) override {
        found = false;
        Lease lease = Read();
        Conn& conn = *lease.conn;
        // Stays -1 for an unknown machine. SQLite assigns ids from 1 upwards here, so the
        // exclusion by player id then removes nobody.
        std::int64_t player = -1;
        std::optional<std::int64_t> own;
        {
            Query q(conn, kSelfRun);
            q.Bind(1, static_cast<std::int64_t>(chapter))
                .Bind(2, static_cast<std::int64_t>(level))
                .Bind(3, machine);
            if (q.Next()) {
                player = q.Int(0);
                if (!q.IsNull(2)) {
                    own = q.Int(2);
                }
            }
            if (q.Failed()) {
                return false;
            }
        }
        // Must be called while the query stands on a row. The rank is worked out from time and
        // seq, columns 2 and 3.
        auto take = [&](Query& q) {
            opponent.run.machine = q.Text(0);
            opponent.run.chapter = chapter;
            opponent.run.level = level;
            opponent.run.carId = static_cast<std::int32_t>(q.Int(1));
            opponent.run.time = q.Int(2);
            opponent.run.frames = UnpackFrames(q.Blob(4));
            opponent.rank = LevelRank(chapter, level, RunKey(opponent.run.time, q.Int(3)));
            found = true;
        };
        if (own) {
            Query q(conn, kFasterRun);
            q.Bind(1, static_cast<std::int64_t>(chapter))
                .Bind(2, static_cast<std::int64_t>(level))
                .Bind(3, *own)
                .Bind(4, player);
            if (q.Next()) {
                take(q);
            }
            if (q.Failed()) {
                return false;
            }
        }
        if (!found) {
            Query q(conn, kBestOtherRun);
            q.Bind(1, static_cast<std::int64_t>(chapter))
                .Bind(2, static_cast<std::int64_t>(level))
                .Bind(3, player);
            if (q.Next()) {
                take(q);
            }
            if (q.Failed()) {
                return false;
            }
        }
        return true;
    }

    bool AppendAnalytics(std::string_view body, std::int64_t receivedMs) override {
        return Write([&](After&) {
            Query q(*m_writer, kPutAnalytics);
            return q.Bind(1, receivedMs).Bind(2, body).Run();
        });
    }

    bool ReadAnalytics(std::int64_t afterSeq, std::size_t limit, std::vector<AnalyticsRecord>& out) override {
        out.clear();
        Lease lease = Read();
        Query q(*lease.conn, kReadAnalytics);
        // The cap keeps the conversion to a signed number from going negative, which SQLite would
        // read as no limit at all.
        q.Bind(1, afterSeq).Bind(2, static_cast<std::int64_t>(std::min<std::size_t>(limit, 1u << 30)));
        while (q.Next()) {
            out.push_back({q.Int(0), q.Int(1), q.Text(2)});
        }
        return !q.Failed();
    }

    // Adds players not yet stored, with their optional score and stars. The whole import is one
    // write, so a failure at any player undoes all of them.
    bool Import(std::span<const PlayerImport> players) override {
        return Write([&](After& after) {
            std::vector<std::pair<RankType, RankKey>> added;
            // Counted locally and published at the end. From 10, two new players with both values
            // take 11 and 12, then 13 and 14, so ties follow the order of the input.
            std::int64_t seq = m_seq;
            for (const PlayerImport& p : players) {
                {
                    Query q(*m_writer, kInsertImported);
                    if (!q.Bind(1, p.machine)
                             .Bind(2, p.nickName)
                             .Bind(3, static_cast<std::int64_t>(p.countryId))
                             .Run()) {
                        return false;
                    }
                }
                // The insert changes no row when the machine already exists, also when it appears
                // twice in the input; that player's stored values stay as they are. Both this
                // count and the row id below refer to the latest insert, so they must be read
                // before the next one.
                if (sqlite3_changes(m_writer->Db()) == 0) {
                    continue; // already stored
                }
                const std::int64_t player = sqlite3_last_insert_rowid(m_writer->Db());
                for (const auto& [type, value] :
                     {std::pair{RankType::Score, p.score}, std::pair{RankType::Star, p.stars}}) {
                    if (!value) {
                        continue;
                    }
                    ++seq;
                    Query q(*m_writer, kPutBest);
                    if (!q.Bind(1, static_cast<std::int64_t>(type))
                             .Bind(2, player)
                             .Bind(3, *value)
                             .Bind(4, seq)
                             .Run()) {
                        return false;
                    }
                    added.emplace_back(type, BestKey(*value, seq));
                }
            }
            m_seq = seq;
            after.push_back([this, added = std::move(added)] {
                for (const auto& [type, key] : added) {
                    BestIndex(type).Insert(key);
                }
            });
            return true;
        });
    }

    // Touches all three ranked tables through a normal read, so it fails if the connection or one
    // of the tables cannot be read. The number itself is ignored.
    bool Healthy() override {
        Lease lease = Read();
        Query q(*lease.conn, kMaxSeq);
        q.Next();
        return !q.Failed();
    }

    std::vector<std::pair<std::string, bool>> Backends() override {
        return {{m_memory ? "records: sqlite in memory" : "records: sqlite " + m_path, Healthy()}};
    }

    bool Flush() override {
        std::lock_guard lock(m_writeMutex);
        // An in-memory database has no journal to empty, so there is nothing to do.
        return m_memory || m_writer->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }

private:
    // What a write changes in the rankings once its transaction is committed.
    using After = std::vector<std::function<void()>>;
    // One write: runs on the writer connection inside a shared transaction; false undoes it alone.
    using WriteFn = std::function<bool(After&)>;

    // Lives on the stack of the thread waiting in Write. Other threads may use the pointer only
    // until done is set, after which that thread may return.
    struct Pending {
        const WriteFn* fn = nullptr;
        After after;
        bool ok = false;
        bool done = false;
    };

    // Group commit: a write waiting while another batch commits joins the next batch, so many
    // concurrent writes share one transaction and one sync. Each returns only after the commit
    // that made it durable, and a failing write rolls back alone (a savepoint per write).
    bool Write(const WriteFn& fn) {
        Pending me;
        me.fn = &fn;
        std::unique_lock queue(m_queueMutex);
        m_queue.push_back(&me);
        while (!me.done) {
            if (m_committing) {
                // If A commits while B, C and D arrive, all three wait here. When A finishes, one
                // of them wakes first and commits the three together, and the other two then find
                // done set and leave.
                m_queueDone.wait(queue);
                continue;
            }
            m_committing = true;
            std::vector<Pending*> batch;
            // Taking the whole queue includes this thread's own entry, as an entry leaves the
            // queue only with a batch that sets done before m_committing is seen as false.
            batch.swap(m_queue);
            // The queue is unlocked during the commit so that new writes can line up for the next
            // batch.
            queue.unlock();
            RunBatch(batch);
            queue.lock();
            m_committing = false;
            for (Pending* p : batch) {
                p->done = true;
            }
            m_queueDone.notify_all();
        }
        return me.ok;
    }

    void RunBatch(const std::vector<Pending*>& batch) {
        std::lock_guard lock(m_writeMutex);
        // Destroyed in reverse order: first the index lock is released, then the transaction ends,
        // then the count rises, and the write mutex goes last.
        const Changed changed(m_writes);
        const std::int64_t seqBefore = m_seq;
        Transaction tx(*m_writer);
        if (!tx.Open()) {
            // No write has run yet, and ok is false by default, so the whole batch reports
            // failure.
            return;
        }
        for (Pending* p : batch) {
            if (!m_writer->Exec("SAVEPOINT w")) {
                continue;
            }
            const std::int64_t seq = m_seq;
            // Writes in a batch see each other's changes. If one player submits 100 and then 120,
            // the second finds the first as its old best.
            p->ok = (*p->fn)(p->after);
            if (!p->ok) {
                // ROLLBACK TO undoes the changes but leaves the savepoint open, so the release
                // below is needed in both cases.
                m_writer->Exec("ROLLBACK TO w");
                m_seq = seq;
                p->after.clear();
            }
            m_writer->Exec("RELEASE w");
        }
        if (!tx.Commit()) {
            // Nothing was stored, so the numbers are handed back: with 40 before the batch and 41
            // and 42 used, the counter returns to 40. The index changes are dropped, which keeps
            // memory equal to the file.
            m_seq = seqBefore;
            for (Pending* p : batch) {
                p->ok = false;
            }
            return;
        }
        // One exclusive lock spans the batch, so rank lookups see all of its changes or none. The
        // order matters: a later write may erase a key that an earlier one in the batch inserts.
        std::unique_lock index(m_indexMutex);
        for (Pending* p : batch) {
            for (const auto& apply : p->after) {
                apply();
            }
        }
    }

    // Counts the writes: bumped when a write method ends (changed or not), after its commit and its
    // index updates, so a cache filled under an older count is never used again.
    struct Changed {
        explicit Changed(std::atomic<std::uint64_t>& writes) : m_writes(writes) {}
        // The release pairs with the acquire in Ranking: a thread that sees the new count also
        // sees the work done before it.
        ~Changed() { m_writes.fetch_add(1, std::memory_order_release); }
        Changed(const Changed&) = delete;
        Changed& operator=(const Changed&) = delete;
        std::atomic<std::uint64_t>& m_writes;
    };

    struct TopCache {
        std::mutex mutex;
        // No match for m_writes, which starts at 0, so the first request does not take the empty
        // rows for a cached result.
        std::uint64_t version = ~std::uint64_t{0};
        std::size_t count = 0;
        std::vector<RankRow> rows;
    };

    // A connection for reading: one of the pool (file), or the single connection under the write
    // lock (memory, where a database lives in one connection only).
    struct Lease {
        SqliteStorage* owner = nullptr;
        // Set only for a pooled connection. Moving the lease empties it, so the connection goes
        // back to the pool once.
        std::unique_ptr<Conn> pooled;
        std::unique_lock<std::mutex> memoryLock;
        Conn* conn = nullptr;
        Lease() = default;
        Lease(Lease&&) = default;
        ~Lease() {
            if (pooled) {
                std::lock_guard lock(owner->m_poolMutex);
                owner->m_pool.push_back(std::move(pooled));
            }
        }
    };

    // An empty path means in memory, just as the special name does. m_memory is worked out from
    // m_path, which must therefore stay declared before it.
    SqliteStorage(std::string path, int journalPages)
        : m_path(path == ":memory:" ? std::string() : std::move(path)), m_memory(m_path.empty()),
          m_journalPages(journalPages) {}

    Lease Read() {
        Lease lease;
        lease.owner = this;
        if (m_memory) {
            // Holds off writers until the lease ends, so a read on this path must not start a
            // write.
            lease.memoryLock = std::unique_lock(m_writeMutex);
            lease.conn = m_writer.get();
            return lease;
        }
        {
            std::lock_guard lock(m_poolMutex);
            if (!m_pool.empty()) {
                lease.pooled = std::move(m_pool.back());
                m_pool.pop_back();
            }
        }
        if (!lease.pooled) {
            std::string error;
            // Opened outside the pool mutex so that a slow open does not hold up other readers.
            // The pool has no upper limit and grows to the largest number of reads that ran at
            // once.
            lease.pooled = Conn::Open(m_path, false, error);
            if (!lease.pooled) {
                // The file was open a moment ago; fall back on the writer rather than fail the read.
                LogError(error);
                lease.memoryLock = std::unique_lock(m_writeMutex);
                lease.conn = m_writer.get();
                return lease;
            }
            lease.pooled->Exec("PRAGMA query_only = 1");
        }
        lease.conn = lease.pooled.get();
        return lease;
    }

    // One server per database file: the ranks live in memory beside the file, so a second process
    // writing the same file would leave both with wrong ranks. The lock is on a file of its own, as
    // opening and closing the database file itself would drop SQLite's own locks.
    bool Lock(std::string& error) {
        const std::string lockPath = m_path + "-lock";
        // CLOEXEC keeps child processes from inheriting the descriptor, which would hold the lock
        // even after this server closed it. The file stays behind afterwards; only the lock on it
        // counts.
        m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_lockFd < 0) {
            error = "cannot create \"" + lockPath + "\": " + std::strerror(errno);
            return false;
        }
        // NB makes a second server fail at once instead of waiting for the first to stop.
        if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            error = "\"" + m_path + "\" is in use by another server";
            return false;
        }
        return true;
    }

    // Order matters: take the lock, open the file, check whose it is, and only then change
    // settings, create tables and load the indexes. Each failure sets error, and the caller
    // destroys the half-built storage.
    bool Init(std::string& error) {
        if (!m_memory && !Lock(error)) {
            return false;
        }
        m_writer = Conn::Open(m_memory ? std::string(":memory:") : m_path, true, error);
        if (!m_writer) {
            return false;
        }
        std::string why;
        int appId = 0;
        int version = 0;
        {
            Query q(*m_writer, "PRAGMA application_id");
            // SQLite does not read the file's content on open, so a file that is not a database
            // shows up at this first query.
            if (!q.Next()) {
                error = "\"" + m_path + "\" is not a database: " + sqlite3_errmsg(m_writer->Db());
                return false;
            }
            appId = static_cast<int>(q.Int(0));
        }
        {
            Query q(*m_writer, "PRAGMA user_version");
            // The braces around these queries reset them at once; the journal mode below cannot be
            // changed while a read is still open.
            version = q.Next() ? static_cast<int>(q.Int(0)) : -1;
        }
        if (appId != 0 && appId != kApplicationId) {
            error = "\"" + m_path + "\" is not a game server database";
            return false;
        }
        // 0 is the default of a new file but also of many foreign databases. Only one without any
        // tables is taken to be new.
        if (appId == 0) {
            Query tables(*m_writer, "SELECT COUNT(*) FROM sqlite_schema");
            if (!tables.Next() || tables.Int(0) != 0) {
                error = "\"" + m_path + "\" is a database of another program";
                return false;
            }
        } else if (version > kSchemaVersion) {
            error =
                "\"" + m_path + "\" was written by a newer server (schema " + std::to_string(version) + ")";
            return false;
        }
        // With write-ahead logging, pooled readers keep reading the last committed state while the
        // writer works. The mode is stored in the file, whereas the synchronous and cache settings
        // below belong to this connection and are set on each open.
        if (!m_memory && !m_writer->Exec("PRAGMA journal_mode = WAL", &why)) {
            error = "cannot switch \"" + m_path + "\" to write-ahead logging: " + why;
            return false;
        }
        // A short journal, cut back after each checkpoint, for a file copied whole after each change.
        if (!m_memory && m_journalPages > 0) {
            // The first limit counts pages and the second bytes, converted at 4096 per page: 100
            // pages give 409600 bytes.
            const std::string pages = std::to_string(m_journalPages);
            if (!m_writer->Exec(("PRAGMA wal_autocheckpoint = " + pages).c_str(), &why) ||
                !m_writer->Exec(
                    ("PRAGMA journal_size_limit = " + std::to_string(m_journalPages * 4096)).c_str(), &why)) {
                error = "cannot limit the journal of \"" + m_path + "\": " + why;
                return false;
            }
        }
        // FULL: an acknowledged write survives a power loss, not only a crash of the process.
        // The writer's larger page cache keeps the ranking indexes of a big store in memory.
        if (!m_writer->Exec("PRAGMA synchronous = FULL", &why) ||
            !m_writer->Exec("PRAGMA cache_size = -65536", &why) || !m_writer->Exec(kSchema, &why) ||
            !m_writer->Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str(), &why) ||
            !m_writer->Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), &why)) {
            error = "cannot prepare \"" + m_path + "\": " + why;
            return false;
        }
        if (!LoadIndexes()) {
            error = "cannot read the rankings of \"" + m_path + "\"";
            return false;
        }
        return true;
    }

    // Rebuilds the indexes and the counter from the tables. It runs before the storage is handed
    // to any other thread, so it takes no lock.
    bool LoadIndexes() {
        for (RankType type : {RankType::Score, RankType::Star}) {
            Query q(*m_writer, kLoadBests);
            q.Bind(1, static_cast<std::int64_t>(type));
            OrderIndex& order = BestIndex(type);
            while (q.Next()) {
                order.Append(BestKey(q.Real(0), q.Int(1)));
            }
            if (q.Failed()) {
                return false;
            }
        }
        {
            Query q(*m_writer, kLoadRacing);
            while (q.Next()) {
                m_racing.Append(RacingKey(q.Int(0), q.Int(1), q.Int(2)));
            }
            if (q.Failed()) {
                return false;
            }
        }
        {
            Query q(*m_writer, kLoadRuns);
            while (q.Next()) {
                m_levels[{static_cast<std::int32_t>(q.Int(0)), static_cast<std::int32_t>(q.Int(1))}].Append(
                    RunKey(q.Int(2), q.Int(3)));
            }
            if (q.Failed()) {
                return false;
            }
        }
        Query q(*m_writer, kMaxSeq);
        if (!q.Next()) {
            return false;
        }
        // Continues after the highest stored number; an empty database starts from 0, so its first
        // entry gets 1.
        m_seq = q.IsNull(0) ? 0 : q.Int(0);
        return true;
    }

    // Returns the star index for anything but Score, so callers must deal with Racing first. Apart
    // from loading, m_indexMutex must be held while the result is used.
    OrderIndex& BestIndex(RankType type) { return type == RankType::Score ? m_score : m_star; }

    // Must run inside a write, on the writer connection. The id is selected afterwards rather than
    // taken from the insert, since a conflict inserts nothing and would leave the id of some
    // earlier row.
    bool EnsurePlayer(std::string_view machine, std::int64_t& player) {
        {
            Query q(*m_writer, kEnsurePlayer);
            if (!q.Bind(1, machine).Run()) {
                return false;
            }
        }
        Query q(*m_writer, kPlayerId);
        q.Bind(1, machine);
        if (!q.Next()) {
            return false;
        }
        player = q.Int(0);
        return true;
    }

    std::int64_t LevelRank(std::int32_t chapter, std::int32_t level, const RankKey& key) {
        std::shared_lock index(m_indexMutex);
        const auto it = m_levels.find({chapter, level});
        // A level that is not in the map has nobody ahead, hence rank 1. find is used because the
        // subscript could insert an entry, which a shared lock does not permit.
        return it == m_levels.end() ? 1 : static_cast<std::int64_t>(it->second.CountLess(key)) + 1;
    }

    // Builds one player's row for Ranking and RankOf. An unknown player, or one without an entry,
    // is no error: the rank keeps its default and the result is true.
    bool SelfRow(Conn& conn, RankType type, std::string_view machine, RankRow& row) {
        row = RankRow{};
        row.machine = std::string(machine);
        const bool racing = type == RankType::Racing;
        Query q(conn, racing ? kSelfRacing : kSelfBest);
        if (racing) {
            q.Bind(1, machine);
        } else {
            q.Bind(1, static_cast<std::int64_t>(type)).Bind(2, machine);
        }
        if (q.Next()) {
            row.nickName = q.Text(0);
            row.countryId = static_cast<std::int32_t>(q.Int(1));
            if (!q.IsNull(2)) {
                row.value = q.Real(2);
                RankKey key;
                if (racing) {
                    row.levels = q.Int(3);
                    // The total is read again as an integer, so the key does not pass through the
                    // double in row.value.
                    key = RacingKey(row.levels, q.Int(2), q.Int(4));
                } else {
                    key = BestKey(row.value, q.Int(3));
                }
                std::shared_lock index(m_indexMutex);
                const OrderIndex& order = racing ? m_racing : BestIndex(type);
                // The rank is the number of better keys plus one: with 900, 800 and 750 stored,
                // 750 has two ahead and gets 3.
                row.rank = static_cast<std::int64_t>(order.CountLess(key)) + 1;
            }
        }
        return !q.Failed();
    }

    const std::string m_path;
    const bool m_memory;
    const int m_journalPages; // 0: SQLite's own checkpoint interval
    std::mutex m_writeMutex;  // the writer connection and m_seq
    std::unique_ptr<Conn> m_writer;
    // The last number handed out, shared by bests, runs and racing totals.
    std::int64_t m_seq = 0;
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<Conn>> m_pool;
    // Guards the four indexes below. Where m_writeMutex is needed too, it is taken first; the
    // opposite order could deadlock.
    std::shared_mutex m_indexMutex;
    OrderIndex m_score;
    OrderIndex m_star;
    OrderIndex m_racing;
    // One index per chapter and level, created when its first run is loaded or stored.
    std::map<std::pair<std::int32_t, std::int32_t>, OrderIndex> m_levels;
    int m_lockFd = -1;
    std::mutex m_queueMutex; // the pending writes
    std::condition_variable m_queueDone;
    std::vector<Pending*> m_queue;
    // True while a thread runs a batch; guarded by m_queueMutex, like m_queue.
    bool m_committing = false;
    // Counts finished batches, failed ones included; Ranking compares it with the version of its
    // cached rows.
    std::atomic<std::uint64_t> m_writes{0};
    std::array<TopCache, 3> m_topCache; // Score, Star, Racing
};

} // namespace

// Callers see only the Storage interface. Returns null with error set if the database cannot be
// opened or is refused; a journalPages of 0 or less keeps SQLite's own checkpoint interval.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& path, std::string& error, int journalPages) {
    return SqliteStorage::Open(path, journalPages, error);
}

} // namespace halvex::server
