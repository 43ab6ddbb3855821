// The PostgreSQL storage: the records of many server instances in one database, with the order of
// the rankings in a RankIndex (this process's memory for one instance, Redis for several).

#include "server/PgStorage.h"

#include "server/RankIndex.h"
#include "server/RunFrames.h"
#include "server/ScopedTransaction.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace halvex::server {

namespace {

// Keeps players, best values, runs and analytics in PostgreSQL and answers ranking questions by
// pairing those records with an index that knows each entry's place. A request borrows one pooled
// connection, reads or writes through prepared statements, and asks the index only for ranks and a
// version number. The records are the truth and the index is derived from them: a score or run is
// committed first and passed to the index afterwards, and an index that fell behind is rebuilt
// from the tables. Startup must take the instance lock, create or check the tables, prepare the
// statements and load the index, in that order.
constexpr int kSchemaVersion = 1;
// Session advisory lock keys: one instance with its ranks in memory holds the exclusive lock;
// instances sharing their ranks in Redis hold it shared, so the two modes never mix.
constexpr std::int64_t kInstanceLock = 0x48565853; // "HVXS"
// Held only for the length of the migration transaction, and distinct from the instance lock
// because several sharing servers hold that one at the same time and could otherwise create the
// tables together.
constexpr std::int64_t kMigrationLock = 0x48565854;

// Runs as one multi-statement string inside the migration transaction, so a failure leaves no
// tables behind. The sequence rank_seq numbers bests and runs alike, and a racing total takes the
// number of the run that last changed it, which is why seq can be unique in each table. The
// version in the last insert has to equal kSchemaVersion.
const char* const kSchema = R"sql(
CREATE TABLE halvex_schema (version INTEGER NOT NULL);
CREATE SEQUENCE rank_seq;
CREATE TABLE players (
    id BIGSERIAL PRIMARY KEY,
    machine TEXT NOT NULL UNIQUE,
    nickname TEXT NOT NULL DEFAULT '',
    country INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE bests (
    rank_type INTEGER NOT NULL,
    player_id BIGINT NOT NULL REFERENCES players (id),
    value DOUBLE PRECISION NOT NULL,
    seq BIGINT NOT NULL UNIQUE,
    PRIMARY KEY (rank_type, player_id)
);
CREATE INDEX bests_order ON bests (rank_type, value DESC, seq);
CREATE TABLE runs (
    chapter INTEGER NOT NULL,
    level INTEGER NOT NULL,
    player_id BIGINT NOT NULL REFERENCES players (id),
    car_id INTEGER NOT NULL,
    time BIGINT NOT NULL,
    seq BIGINT NOT NULL UNIQUE,
    frames BYTEA NOT NULL,
    PRIMARY KEY (chapter, level, player_id)
);
CREATE INDEX runs_order ON runs (chapter, level, time, seq);
CREATE TABLE racing_totals (
    player_id BIGINT PRIMARY KEY REFERENCES players (id),
    levels BIGINT NOT NULL,
    total BIGINT NOT NULL,
    seq BIGINT NOT NULL UNIQUE
);
CREATE INDEX racing_order ON racing_totals (levels DESC, total, seq);
CREATE TABLE analytics (
    seq BIGSERIAL PRIMARY KEY,
    received_ms BIGINT NOT NULL,
    body TEXT NOT NULL
);
INSERT INTO halvex_schema (version) VALUES (1);
)sql";

// Prepared statements: a name and its text; every connection prepares all of them once.
struct Statement {
    // Also the name the server knows the statement by within a connection, so it must be unique
    // among the statements.
    const char* name;
    const char* sql;
};

constexpr Statement kFindPlayer{"find_player",
                                "SELECT id, nickname, country FROM players WHERE machine = $1"};
// FOR UPDATE holds the player's row until the transaction ends. Two writes for one player, even
// from different server instances, therefore go one after the other, and the values read after
// this stay current until the commit.
constexpr Statement kLockPlayer{"lock_player", "SELECT id FROM players WHERE machine = $1 FOR UPDATE"};
// Gives back a row only when this statement created the player. On a conflict it returns no row,
// which LockPlayer takes as the sign to try the lock again.
constexpr Statement kNewPlayer{"new_player", "INSERT INTO players (machine) VALUES ($1) "
                                             "ON CONFLICT (machine) DO NOTHING RETURNING id"};
// Creates the player when the machine is new, so a nickname can arrive before any score. The
// country then takes its column default.
constexpr Statement kSetNick{"set_nick", "INSERT INTO players (machine, nickname) VALUES ($1, $2) "
                                         "ON CONFLICT (machine) DO UPDATE SET nickname = EXCLUDED.nickname"};
constexpr Statement kSetCountry{"set_country",
                                "INSERT INTO players (machine, country) VALUES ($1, $2) "
                                "ON CONFLICT (machine) DO UPDATE SET country = EXCLUDED.country"};
constexpr Statement kUpdateNick{"update_nick", "UPDATE players SET nickname = $2 WHERE id = $1"};
constexpr Statement kBest{"best", "SELECT value, seq FROM bests WHERE rank_type = $1 AND player_id = $2"};
// Draws a new sequence number on an improvement as well as on a first entry, so of two equal
// values the one reached earlier stays ahead. Numbers may have gaps, since a sequence does not go
// back on a rollback; only their order matters.
constexpr Statement kPutBest{"put_best",
                             "INSERT INTO bests (rank_type, player_id, value, seq) "
                             "VALUES ($1, $2, $3, nextval('rank_seq')) ON CONFLICT (rank_type, player_id) "
                             "DO UPDATE SET value = EXCLUDED.value, seq = EXCLUDED.seq RETURNING seq"};
// The order here has to agree with the order of the keys in the index, otherwise the position in
// this list and the player's own rank would contradict each other.
constexpr Statement kTopBests{"top_bests", "SELECT p.machine, p.nickname, p.country, b.value FROM bests b "
                                           "JOIN players p ON p.id = b.player_id WHERE b.rank_type = $1 "
                                           "ORDER BY b.value DESC, b.seq LIMIT $2"};
// The left join keeps the player's row when there is no best, with value and seq null. The test on
// rank_type belongs in the join condition: in the WHERE clause it would drop players without an
// entry, and their name and country with them.
constexpr Statement kSelfBest{"self_best", "SELECT p.nickname, p.country, b.value, b.seq FROM players p "
                                           "LEFT JOIN bests b ON b.player_id = p.id AND b.rank_type = $1 "
                                           "WHERE p.machine = $2"};
// More levels come first, then the lower total time, then the earlier sequence number. Columns 0
// to 3 match those of top_bests so that Ranking can read both with one loop; levels is the extra
// column 4.
constexpr Statement kTopRacing{
    "top_racing", "SELECT p.machine, p.nickname, p.country, t.total, t.levels FROM racing_totals t "
                  "JOIN players p ON p.id = t.player_id ORDER BY t.levels DESC, t.total, t.seq "
                  "LIMIT $1"};
constexpr Statement kSelfRacing{"self_racing",
                                "SELECT p.nickname, p.country, t.total, t.levels, t.seq FROM players p "
                                "LEFT JOIN racing_totals t ON t.player_id = p.id WHERE p.machine = $1"};
constexpr Statement kTotals{"totals", "SELECT levels, total, seq FROM racing_totals WHERE player_id = $1"};
// Takes seq as a parameter instead of drawing one, because the total carries the number of the run
// that produced it.
constexpr Statement kPutTotals{
    "put_totals", "INSERT INTO racing_totals (player_id, levels, total, seq) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (player_id) DO UPDATE SET levels = EXCLUDED.levels, "
                  "total = EXCLUDED.total, seq = EXCLUDED.seq"};
constexpr Statement kRun{"run",
                         "SELECT time, seq FROM runs WHERE chapter = $1 AND level = $2 AND player_id = $3"};
constexpr Statement kPutRun{
    "put_run", "INSERT INTO runs (chapter, level, player_id, car_id, time, seq, frames) "
               "VALUES ($1, $2, $3, $4, $5, nextval('rank_seq'), $6) "
               "ON CONFLICT (chapter, level, player_id) DO UPDATE SET car_id = EXCLUDED.car_id, "
               "time = EXCLUDED.time, seq = EXCLUDED.seq, frames = EXCLUDED.frames RETURNING seq"};
constexpr Statement kTopRuns{"top_runs", "SELECT p.machine, p.nickname, r.time, r.car_id FROM runs r "
                                         "JOIN players p ON p.id = r.player_id WHERE r.chapter = $1 "
                                         "AND r.level = $2 ORDER BY r.time, r.seq LIMIT $3"};
constexpr Statement kSelfRun{"self_run",
                             "SELECT p.id, p.nickname, r.time, r.seq, r.car_id FROM players p "
                             "LEFT JOIN runs r ON r.player_id = p.id AND r.chapter = $1 AND r.level = $2 "
                             "WHERE p.machine = $3"};
// Descending time picks the slowest of the faster runs, which is the nearest one ahead. With an
// own time of 50000 and others at 48000, 49000 and 52000, the result is the run of 49000. An equal
// time does not count as faster.
constexpr Statement kFasterRun{
    "faster_run", "SELECT p.machine, r.car_id, r.time, r.seq, r.frames FROM runs r "
                  "JOIN players p ON p.id = r.player_id WHERE r.chapter = $1 AND r.level = $2 "
                  "AND r.time < $3 AND r.player_id <> $4 ORDER BY r.time DESC, r.seq DESC LIMIT 1"};
// The fallback when nobody is faster or the player has no run: the quickest run of anyone else.
constexpr Statement kBestOtherRun{
    "best_other_run", "SELECT p.machine, r.car_id, r.time, r.seq, r.frames FROM runs r "
                      "JOIN players p ON p.id = r.player_id WHERE r.chapter = $1 AND r.level = $2 "
                      "AND r.player_id <> $3 ORDER BY r.time, r.seq LIMIT 1"};
constexpr Statement kPutAnalytics{"put_analytics",
                                  "INSERT INTO analytics (received_ms, body) VALUES ($1, $2)"};
constexpr Statement kReadAnalytics{"read_analytics", "SELECT seq, received_ms, body FROM analytics "
                                                     "WHERE seq > $1 ORDER BY seq LIMIT $2"};
// Bulk imports go by arrays, thousands of rows a statement.
constexpr Statement kImportPlayers{"import_players",
                                   "INSERT INTO players (machine, nickname, country) "
                                   "SELECT * FROM unnest($1::text[], $2::text[], $3::int[]) "
                                   "ON CONFLICT (machine) DO NOTHING RETURNING id, machine"};
// Takes three parallel arrays, one element of each per entry. The ordinality column keeps the
// input position, so that sequence numbers are handed out in the order of the arrays. The returned
// rows carry what is needed to build the index keys without a second read.
constexpr Statement kImportBests{"import_bests",
                                 "INSERT INTO bests (rank_type, player_id, value, seq) "
                                 "SELECT t, p, v, nextval('rank_seq') FROM unnest($1::int[], $2::bigint[], "
                                 "$3::float8[]) WITH ORDINALITY AS u(t, p, v, o) ORDER BY o "
                                 "RETURNING rank_type, player_id, value, seq"};
// Sorted in ranking order, like the other two load statements, so the index receives its entries
// already in order.
constexpr Statement kLoadBests{"load_bests", "SELECT player_id, value, seq FROM bests WHERE rank_type = $1 "
                                             "ORDER BY value DESC, seq"};
constexpr Statement kLoadRacing{"load_racing", "SELECT player_id, levels, total, seq FROM racing_totals "
                                               "ORDER BY levels DESC, total, seq"};
constexpr Statement kLoadRuns{"load_runs", "SELECT player_id, time, seq FROM runs WHERE chapter = $1 "
                                           "AND level = $2 ORDER BY time, seq"};
constexpr Statement kCountBests{"count_bests", "SELECT count(*) FROM bests WHERE rank_type = $1"};
constexpr Statement kCountRacing{"count_racing", "SELECT count(*) FROM racing_totals"};
// Yields a row only for levels that have at least one run, so a level nobody has driven is not
// among the sets to rebuild.
constexpr Statement kCountRuns{"count_runs",
                               "SELECT chapter, level, count(*) FROM runs GROUP BY chapter, level"};
constexpr Statement kHealth{"health", "SELECT 1"};

// A new statement must be added here as well: PrepareAll walks this list, and Run on a statement
// that was not prepared on the connection fails at the server.
constexpr std::array kStatements{
    kFindPlayer,    kLockPlayer,    kNewPlayer,   kSetNick,   kSetCountry, kUpdateNick,   kBest,
    kPutBest,       kTopBests,      kSelfBest,    kTopRacing, kSelfRacing, kTotals,       kPutTotals,
    kRun,           kPutRun,        kTopRuns,     kSelfRun,   kFasterRun,  kBestOtherRun, kPutAnalytics,
    kReadAnalytics, kImportPlayers, kImportBests, kLoadBests, kLoadRacing, kLoadRuns,     kCountBests,
    kCountRacing,   kCountRuns,     kHealth};

void LogError(const std::string& what) {
    engine::Log::Error("server storage (postgresql): " + what);
}

// libpq's messages end in a newline and may span lines: one line for the log.
std::string Trimmed(const char* message) {
    // Runs of newlines, tabs and spaces collapse into one space, and those at either end vanish.
    // For example "FATAL:  no\n" becomes "FATAL: no": the second space is skipped because the text
    // already ends in one, and the space made from the newline is removed at the end. A null
    // message gives an empty text.
    std::string text;
    for (const char* c = message ? message : ""; *c; ++c) {
        const bool space = *c == '\n' || *c == '\t' || *c == ' ';
        if (!space) {
            text.push_back(*c);
        } else if (!text.empty() && text.back() != ' ') {
            text.push_back(' ');
        }
    }
    if (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The parameters of one statement, as text (or raw bytes for bytea).
class Params {
public:
    // The overloads cover exactly these types, so a std::size_t would be ambiguous between the
    // numeric ones. Callers cast counts to std::int64_t for that reason.
    Params& Add(std::int64_t v) { return Text(std::to_string(v)); }
    Params& Add(std::int32_t v) { return Text(std::to_string(v)); }
    Params& Add(double v) {
        // The shortest form that reads back as the same double needs at most 24 characters, as in
        // -1.7976931348623157e+308, so the conversion cannot run out of room and its error code is
        // not looked at.
        std::array<char, 32> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
        return Text(std::string(buffer.data(), result.ptr));
    }
    Params& Add(std::string_view v) { return Text(std::string(v)); }
    Params& Bytes(std::vector<std::uint8_t> v) {
        m_values.emplace_back(v.begin(), v.end());
        // Format 1 marks the value as binary, so the bytes go out as they are, zeros included. The
        // two vectors grow together, one format per value, because libpq matches them by position.
        m_formats.push_back(1);
        return *this;
    }

    int Count() const { return static_cast<int>(m_values.size()); }
    // Pointers into the values; valid while this object is unchanged.
    void Fill(std::vector<const char*>& values, std::vector<int>& lengths) const {
        values.clear();
        lengths.clear();
        for (const std::string& v : m_values) {
            // libpq ignores the length of a text parameter and reads up to the terminating zero,
            // which std::string::data provides; the lengths count only for the binary ones. The
            // pointer is not null even for an empty string, so an empty value arrives as an empty
            // text and not as SQL NULL.
            values.push_back(v.data());
            lengths.push_back(static_cast<int>(v.size()));
        }
    }
    const int* Formats() const { return m_formats.data(); }

private:
    Params& Text(std::string v) {
        m_values.push_back(std::move(v));
        m_formats.push_back(0);
        return *this;
    }
    std::vector<std::string> m_values;
    std::vector<int> m_formats;
};

// One result; rows and columns read as text.
class Result {
public:
    Result() = default;
    explicit Result(PGresult* r) : m_r(r) {}
    Result(Result&& o) noexcept : m_r(std::exchange(o.m_r, nullptr)) {}
    Result& operator=(Result&& o) noexcept {
        // Swapping hands the previous result to the moved-from object, whose destructor then
        // clears it, so nothing leaks and nothing is freed twice.
        std::swap(m_r, o.m_r);
        return *this;
    }
    // PQclear accepts null, so a default-made or moved-from result needs no test.
    ~Result() { PQclear(m_r); }

    bool Ok() const {
        // A missing result counts as a fatal error, which makes a default-made Result report
        // failure until something is assigned to it.
        const ExecStatusType s = m_r ? PQresultStatus(m_r) : PGRES_FATAL_ERROR;
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int Rows() const { return m_r ? PQntuples(m_r) : 0; }
    bool IsNull(int row, int col) const { return PQgetisnull(m_r, row, col) != 0; }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(m_r, row, col), static_cast<std::size_t>(PQgetlength(m_r, row, col)));
    }
    std::int64_t Int(int row, int col) const {
        // An SQL NULL has an empty text, nothing is parsed and the 0 stays. Where a left join can
        // leave a column null, callers must ask IsNull first, because 0 alone does not tell a
        // missing entry from a stored zero.
        std::int64_t v = 0;
        const char* s = PQgetvalue(m_r, row, col);
        std::from_chars(s, s + PQgetlength(m_r, row, col), v);
        return v;
    }
    double Real(int row, int col) const {
        double v = 0;
        const char* s = PQgetvalue(m_r, row, col);
        std::from_chars(s, s + PQgetlength(m_r, row, col), v);
        return v;
    }
    // bytea in its hex text form ("\x0a1b...").
    std::vector<std::uint8_t> Bytes(int row, int col) const {
        const char* s = PQgetvalue(m_r, row, col);
        const auto n = static_cast<std::size_t>(PQgetlength(m_r, row, col));
        std::vector<std::uint8_t> out;
        // Anything without the hex prefix gives an empty vector.
        if (n < 2 || s[0] != '\\' || s[1] != 'x') {
            return out;
        }
        auto nibble = [](char c) -> int {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
        };
        out.reserve((n - 2) / 2);
        for (std::size_t i = 2; i + 1 < n; i += 2) {
            // Two digits make one byte. For \x0a1b, n is 6 and the loop runs at i = 2 and i = 4,
            // giving 0 << 4 | 10 = 10 and 1 << 4 | 11 = 27.
            out.push_back(static_cast<std::uint8_t>(nibble(s[i]) << 4 | nibble(s[i + 1])));
        }
        return out;
    }
    std::string Error() const { return Trimmed(m_r ? PQresultErrorMessage(m_r) : "no result"); }

private:
    PGresult* m_r = nullptr;
};

// One connection with every statement prepared. Used by one thread at a time.
class Conn {
public:
    // Does not prepare the statements: on a new database the tables they name do not exist until
    // Migrate has run, and preparing would fail. Callers run PrepareAll themselves. On failure the
    // unique_ptr still closes the connection object, which libpq requires even when connecting did
    // not succeed.
    static std::unique_ptr<Conn> Connect(const std::string& conninfo, std::string& error) {
        auto conn = std::unique_ptr<Conn>(new Conn(PQconnectdb(conninfo.c_str())));
        if (PQstatus(conn->m_pg) != CONNECTION_OK) {
            error = "cannot connect: " + Trimmed(PQerrorMessage(conn->m_pg));
            return nullptr;
        }
        return conn;
    }
    ~Conn() { PQfinish(m_pg); }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    // PQstatus reports what libpq already knows and does not probe the network. A link that
    // dropped while idle shows up only once a statement on it has failed.
    bool Broken() const { return PQstatus(m_pg) != CONNECTION_OK; }
    PGconn* Raw() const { return m_pg; }

    bool PrepareAll(std::string& error) {
        for (const Statement& s : kStatements) {
            // No parameter types are given, so the server infers them from the statement, with the
            // casts in the import statements settling the array types.
            Result r(PQprepare(m_pg, s.name, s.sql, 0, nullptr));
            if (!r.Ok()) {
                error = std::string("cannot prepare ") + s.name + ": " + r.Error();
                return false;
            }
        }
        return true;
    }

    /// Runs a prepared statement; a failure is logged and gives a result whose Ok() is false.
    Result Run(const Statement& s, const Params& params = Params()) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        params.Fill(values, lengths);
        // The last argument asks for results as text, the form that the readers in Result parse.
        Result r(
            PQexecPrepared(m_pg, s.name, params.Count(), values.data(), lengths.data(), params.Formats(), 0));
        if (!r.Ok()) {
            LogError(std::string(s.name) + " failed: " + r.Error());
        }
        return r;
    }

    /// Runs plain SQL (transactions, schema); false on failure with the reason in `error` or logged.
    bool Exec(const char* sql, std::string* error = nullptr) {
        // PQexec accepts several statements in one string, which the schema needs, and takes no
        // parameters. The result is that of the last statement run, or of the one that failed.
        Result r(PQexec(m_pg, sql));
        if (!r.Ok()) {
            if (error) {
                *error = r.Error();
            } else {
                LogError(std::string("\"") + sql + "\" failed: " + r.Error());
            }
            return false;
        }
        return true;
    }

private:
    explicit Conn(PGconn* pg) : m_pg(pg) {}
    PGconn* m_pg;
};

// A transaction that rolls back unless committed.
struct Transaction : ScopedTransaction<Conn> {
    explicit Transaction(Conn& conn) : ScopedTransaction<Conn>(conn, "BEGIN") {}
};

// An array parameter in PostgreSQL's text form: {"a","b"} or {1,2}.
class ArrayText {
public:
    // The quotes keep an empty string valid and stop the word NULL from being read as a null
    // element. A quote or backslash gets a backslash in front, so a"b is written as "a\"b".
    void Quoted(std::string_view v) {
        Separate();
        m_text += '"';
        for (char c : v) {
            if (c == '"' || c == '\\') {
                m_text += '\\';
            }
            m_text += c;
        }
        m_text += '"';
    }
    void Number(std::int64_t v) {
        Separate();
        m_text += std::to_string(v);
    }
    // An int argument would be ambiguous between the two Number overloads, so callers cast to
    // std::int64_t.
    void Number(double v) {
        Separate();
        std::array<char, 32> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
        m_text.append(buffer.data(), result.ptr);
    }
    bool Empty() const { return m_count == 0; }
    // The closing brace goes onto a copy, so elements can still be added later. The reference
    // stays valid until the next call of Text, long enough for Params to copy it.
    const std::string& Text() {
        m_closed = m_text + "}";
        return m_closed;
    }

private:
    // The count is read before it is raised: the first element sees 0 and gets no comma, later
    // ones do.
    void Separate() { m_text += m_count++ ? "," : ""; }
    std::string m_text = "{";
    std::string m_closed;
    std::size_t m_count = 0;
};

// Public methods may run on several threads at once, each on its own leased connection. Helpers
// receive that connection as a parameter and must not call Take themselves: with a pool of one, a
// thread holding the only lease would wait for itself. Where several locks are needed, the write
// order is taken before the connection.
class PgStorage final : public Storage {
public:
    static std::unique_ptr<PgStorage> Open(const PgOptions& options, std::unique_ptr<RankIndex> ranks,
                                           std::string& error) {
        // Whether an index was handed in decides the mode for the life of the storage, and it has
        // to be noted before the pointer is moved away on the next statement.
        const bool shared = ranks != nullptr;
        auto storage = std::unique_ptr<PgStorage>(
            new PgStorage(options, ranks ? std::move(ranks) : std::make_unique<MemoryRankIndex>(), shared));
        if (!storage->Init(options.rebuildRanks, error)) {
            return nullptr;
        }
        return storage;
    }

    // An empty result has two meanings told apart by ok: true means the machine is unknown, false
    // that the database could not be asked.
    std::optional<PlayerInfo> FindPlayer(std::string_view machine, bool& ok) override {
        Lease lease = Take();
        ok = false;
        if (!lease.conn) {
            return std::nullopt;
        }
        Result r = lease.conn->Run(kFindPlayer, Params().Add(machine));
        ok = r.Ok();
        if (!ok || r.Rows() == 0) {
            return std::nullopt;
        }
        return PlayerInfo{std::string(machine), r.Text(0, 1), static_cast<std::int32_t>(r.Int(0, 2))};
    }

    bool SetNickName(std::string_view machine, std::string_view nickName) override {
        Lease lease = Take();
        // The statement commits by itself, and Touched runs only after it succeeded. The version
        // therefore moves once the new name can be read; the other way round, a reader could cache
        // the old name under the new version.
        return lease.conn && lease.conn->Run(kSetNick, Params().Add(machine).Add(nickName)).Ok() && Touched();
    }

    bool SetCountry(std::string_view machine, std::int32_t countryId) override {
        Lease lease = Take();
        return lease.conn && lease.conn->Run(kSetCountry, Params().Add(machine).Add(countryId)).Ok() &&
               Touched();
    }

    bool SubmitBest(RankType type, std::string_view machine, std::string_view nickName, double value,
                    double& best) override {
        if (type == RankType::Racing) {
            return false; // racing values come only from runs
        }
        // Declared first so that it outlives the index update at the end. With ranks in memory,
        // the write order is then still held while the index changes.
        PlayerWrite w(*this);
        if (!BeginPlayerWrite(machine, w)) {
            return false;
        }
        Conn& conn = *w.lease.conn;
        Transaction& tx = *w.tx;
        const std::int64_t player = w.player;
        const bool renamed = !nickName.empty();
        // The rename shares the transaction with the score, so a later failure takes it back too,
        // along with a player row created for this request.
        if (renamed && !conn.Run(kUpdateNick, Params().Add(player).Add(nickName)).Ok()) {
            return false;
        }
        std::optional<RankKey> old;
        double oldValue = 0.0;
        {
            Result r = conn.Run(kBest, Params().Add(static_cast<std::int32_t>(type)).Add(player));
            if (!r.Ok()) {
                return false;
            }
            if (r.Rows() > 0) {
                oldValue = r.Real(0, 0);
                old = BestKey(oldValue, r.Int(0, 1));
            }
        }
        // An equal value is no improvement and keeps its old sequence number, so its place among
        // ties is not lost. With 100 stored, submitting 100 or 90 reports a best of 100.
        if (old && value <= oldValue) {
            best = oldValue;
            // The commit is needed even though the best stands, because the transaction may hold a
            // new player or a new name. The version has to be moved by hand only for a rename, as
            // no entry changed.
            return tx.Commit() && (!renamed || Touched());
        }
        Result put = conn.Run(kPutBest, Params().Add(static_cast<std::int32_t>(type)).Add(player).Add(value));
        if (!put.Ok() || put.Rows() != 1 || !tx.Commit()) {
            return false;
        }
        best = value;
        // The record is committed: the reply may say so even when the shared index is away for a
        // moment; the index is rebuilt from the records when it comes back.
        Index(conn, RankSet::World(type), player, old, BestKey(value, put.Int(0, 0)));
        return true;
    }

    bool Ranking(RankType type, std::string_view machine, std::size_t count, RankPage& page) override {
        page = RankPage{};
        page.self.machine = std::string(machine);
        Lease lease = Take();
        if (!lease.conn) {
            return false;
        }
        // Comes before the own entry is read, since a rebuild here may take a while and the key
        // should be as fresh as possible when the index is asked.
        Heal(*lease.conn);
        std::optional<RankKey> key;
        if (!SelfQuery(*lease.conn, type, machine, page.self, key)) {
            return false;
        }
        // The own rank and the version in one round trip; the version is read before the top
        // rows, so rows cached under it are never older than it.
        const RankSet set = RankSet::World(type);
        std::uint64_t version = 0;
        if (key ? !m_ranks->RankAndVersion(set, *key, page.self.rank, version) : !m_ranks->Version(version)) {
            // With an entry, a failed question leads to one rebuild and one more try. A player
            // without an entry needs only the version, and a failure to read that ends the
            // request.
            if (!key || !Recover(*lease.conn) ||
                !m_ranks->RankAndVersion(set, *key, page.self.rank, version)) {
                return false;
            }
        }
        // The slot is the type's number less one, so the three world rankings must be numbered 1
        // to 3 to stay inside the array.
        TopCache& cache = m_topCache[static_cast<std::size_t>(type) - 1];
        {
            std::lock_guard lock(cache.mutex);
            // The count is part of the match: a cached list of 10 rows does not serve a request
            // for 50. Only the latest count is kept, so requests with alternating counts reload
            // each time.
            if (cache.filled && cache.version == version && cache.count == count) {
                page.top = cache.rows;
                return true;
            }
        }
        const bool racing = type == RankType::Racing;
        Result r =
            racing ? lease.conn->Run(kTopRacing, Params().Add(static_cast<std::int64_t>(count)))
                   : lease.conn->Run(
                         kTopBests,
                         Params().Add(static_cast<std::int32_t>(type)).Add(static_cast<std::int64_t>(count)));
        if (!r.Ok()) {
            return false;
        }
        for (int i = 0; i < r.Rows(); ++i) {
            RankRow row;
            // The position can serve as the rank because unique sequence numbers leave no ties in
            // the query's order.
            row.rank = i + 1;
            row.machine = r.Text(i, 0);
            row.nickName = r.Text(i, 1);
            row.countryId = static_cast<std::int32_t>(r.Int(i, 2));
            row.value = r.Real(i, 3);
            row.levels = racing ? r.Int(i, 4) : 0;
            page.top.push_back(std::move(row));
        }
        // The lock was not held during the query, so two threads may load the same list and the
        // later one to finish stores its rows. If that puts an older version back, the next
        // request with a newer version sees the difference and loads again.
        std::lock_guard lock(cache.mutex);
        cache.filled = true;
        cache.version = version;
        cache.count = count;
        cache.rows = page.top;
        return true;
    }

    bool RankOf(RankType type, std::string_view machine, std::int64_t& rank) override {
        Lease lease = Take();
        RankRow row;
        if (!lease.conn || !SelfRow(*lease.conn, type, machine, row)) {
            return false;
        }
        // For a player without an entry the call still succeeds, and rank gets the value a fresh
        // RankRow starts with.
        rank = row.rank;
        return true;
    }

    bool SubmitRun(const RaceRun& run, bool& improved) override {
        // Set to true only after the commit, so a failed write does not report an improvement.
        improved = false;
        PlayerWrite w(*this);
        if (!BeginPlayerWrite(run.machine, w)) {
            return false;
        }
        Conn& conn = *w.lease.conn;
        Transaction& tx = *w.tx;
        const std::int64_t player = w.player;
        std::optional<RankKey> old;
        std::int64_t oldTime = 0;
        {
            Result r = conn.Run(kRun, Params().Add(run.chapter).Add(run.level).Add(player));
            if (!r.Ok()) {
                return false;
            }
            if (r.Rows() > 0) {
                oldTime = r.Int(0, 0);
                old = RunKey(oldTime, r.Int(0, 1));
            }
        }
        // Only a strictly shorter time replaces a run. The commit keeps a player row that may have
        // been created just now, and improved stays false.
        if (old && run.time >= oldTime) {
            return tx.Commit();
        }
        Result put = conn.Run(kPutRun, Params()
                                           .Add(run.chapter)
                                           .Add(run.level)
                                           .Add(player)
                                           .Add(run.carId)
                                           .Add(run.time)
                                           .Bytes(PackFrames(run.frames)));
        if (!put.Ok() || put.Rows() != 1) {
            return false;
        }
        // The number drawn for the run is used again for the racing total below, which dates the
        // total to the moment of this run.
        const std::int64_t seq = put.Int(0, 0);
        std::optional<RankKey> oldTotals;
        std::int64_t levels = 0;
        std::int64_t total = 0;
        {
            Result r = conn.Run(kTotals, Params().Add(player));
            if (!r.Ok()) {
                return false;
            }
            if (r.Rows() > 0) {
                levels = r.Int(0, 0);
                total = r.Int(0, 1);
                oldTotals = RacingKey(levels, total, r.Int(0, 2));
            }
        }
        // Keeps the total equal to the sum of the player's best times. From 3 levels and 90000,
        // improving a level from 30000 to 28000 adds -2000 and gives 3 levels and 88000; a first
        // run of 25000 on a new level gives 4 levels and 115000.
        if (old) {
            total += run.time - oldTime;
        } else {
            levels += 1;
            total += run.time;
        }
        if (!conn.Run(kPutTotals, Params().Add(player).Add(levels).Add(total).Add(seq)).Ok() ||
            !tx.Commit()) {
            return false;
        }
        improved = true;
        // One run moves two rankings: that of its level and the world racing one. Both follow the
        // commit, since a rebuild started by either reads the committed records.
        Index(conn, RankSet::Of(run.chapter, run.level), player, old, RunKey(run.time, seq));
        Index(conn, RankSet::World(RankType::Racing), player, oldTotals, RacingKey(levels, total, seq));
        return true;
    }

    bool LevelRanking(std::int32_t chapter, std::int32_t level, std::string_view machine, std::size_t count,
                      LevelPage& page) override {
        page = LevelPage{};
        page.self.machine = std::string(machine);
        Lease lease = Take();
        if (!lease.conn) {
            return false;
        }
        Heal(*lease.conn);
        {
            // The list is read from the database on each request; only the three world rankings
            // have a cache.
            Result r = lease.conn->Run(
                kTopRuns, Params().Add(chapter).Add(level).Add(static_cast<std::int64_t>(count)));
            if (!r.Ok()) {
                return false;
            }
            for (int i = 0; i < r.Rows(); ++i) {
                LevelRow row;
                row.rank = i + 1;
                row.machine = r.Text(i, 0);
                row.nickName = r.Text(i, 1);
                row.time = r.Int(i, 2);
                row.carId = static_cast<std::int32_t>(r.Int(i, 3));
                page.top.push_back(std::move(row));
            }
        }
        Result r = lease.conn->Run(kSelfRun, Params().Add(chapter).Add(level).Add(machine));
        if (!r.Ok()) {
            return false;
        }
        if (r.Rows() > 0) {
            page.self.nickName = r.Text(0, 1);
            // A null time means the player is known but has no run here. The name is then still
            // filled in, and the index is not asked for a rank.
            if (!r.IsNull(0, 2)) {
                page.self.time = r.Int(0, 2);
                page.self.carId = static_cast<std::int32_t>(r.Int(0, 4));
                return Rank(*lease.conn, RankSet::Of(chapter, level), RunKey(page.self.time, r.Int(0, 3)),
                            page.self.rank);
            }
        }
        return true;
    }

    bool FindOpponent(std::int32_t chapter, std::int32_t level, std::string_view machine,
                      OpponentRun& opponent, bool& found) override {
        found = false;
        Lease lease = Take();
        if (!lease.conn) {
            return false;
        }
        Heal(*lease.conn);
        Conn& conn = *lease.conn;
        // Stands for an unknown machine. Player ids come from a sequence starting at 1, so the
        // test against -1 in the fallback query excludes nobody.
        std::int64_t player = -1;
        std::optional<std::int64_t> own;
        {
            Result r = conn.Run(kSelfRun, Params().Add(chapter).Add(level).Add(machine));
            if (!r.Ok()) {
                return false;
            }
            if (r.Rows() > 0) {
                player = r.Int(0, 0);
                if (!r.IsNull(0, 2)) {
                    own = r.Int(0, 2);
                }
            }
        }
        // Used for both queries, which return the same columns in the same order. The run's
        // sequence number goes into the key only, because the index finds a place by the complete
        // key.
        auto take = [&](const Result& r) {
            opponent.run.machine = r.Text(0, 0);
            opponent.run.chapter = chapter;
            opponent.run.level = level;
            opponent.run.carId = static_cast<std::int32_t>(r.Int(0, 1));
            opponent.run.time = r.Int(0, 2);
            opponent.run.frames = UnpackFrames(r.Bytes(0, 4));
            found = true;
            return Rank(conn, RankSet::Of(chapter, level), RunKey(opponent.run.time, r.Int(0, 3)),
                        opponent.rank);
        };
        // First looks for the nearest faster run. If the player already leads, this finds no row
        // and the search goes on below to the quickest run of the others.
        if (own) {
            Result r = conn.Run(kFasterRun, Params().Add(chapter).Add(level).Add(*own).Add(player));
            if (!r.Ok()) {
                return false;
            }
            if (r.Rows() > 0) {
                return take(r);
            }
        }
        Result r = conn.Run(kBestOtherRun, Params().Add(chapter).Add(level).Add(player));
        if (!r.Ok()) {
            return false;
        }
        // Having no other run on the level is a success with found left false.
        return r.Rows() == 0 || take(r);
    }

    bool AppendAnalytics(std::string_view body, std::int64_t receivedMs) override {
        Lease lease = Take();
        return lease.conn && lease.conn->Run(kPutAnalytics, Params().Add(receivedMs).Add(body)).Ok();
    }

    bool ReadAnalytics(std::int64_t afterSeq, std::size_t limit, std::vector<AnalyticsRecord>& out) override {
        out.clear();
        Lease lease = Take();
        if (!lease.conn) {
            return false;
        }
        // The limit is capped at 2^30 before the cast, because a very large std::size_t would turn
        // into a negative number and PostgreSQL rejects a negative LIMIT. A reader goes through
        // the records by passing the last seq it received as afterSeq.
        Result r = lease.conn->Run(kReadAnalytics, Params().Add(afterSeq).Add(static_cast<std::int64_t>(
                                                       std::min<std::size_t>(limit, 1u << 30))));
        if (!r.Ok()) {
            return false;
        }
        for (int i = 0; i < r.Rows(); ++i) {
            out.push_back({r.Int(i, 0), r.Int(i, 1), r.Text(i, 2)});
        }
        return true;
    }

    // All batches share one transaction, so a failed statement imports nothing. Players already
    // stored keep their name, country and values: the insert does not return them, and only
    // returned players get entries.
    bool Import(std::span<const PlayerImport> players) override {
        WriteGuard guard = Serialize();
        Lease lease = Take();
        if (!lease.conn) {
            return false;
        }
        Conn& conn = *lease.conn;
        Transaction tx(conn);
        if (!tx.Open()) {
            return false;
        }
        // Entries are gathered here and reach the index only after the commit, so a rollback
        // cannot leave ranks in it that have no record.
        std::vector<std::tuple<RankType, std::int64_t, RankKey>> added;
        constexpr std::size_t kBatch = 5000;
        for (std::size_t from = 0; from < players.size(); from += kBatch) {
            // The last batch takes what is left: 12000 players go as 5000, 5000 and 2000.
            const auto batch = players.subspan(from, std::min(kBatch, players.size() - from));
            ArrayText machines;
            ArrayText nicks;
            ArrayText countries;
            std::unordered_map<std::string_view, const PlayerImport*> byMachine;
            for (const PlayerImport& p : batch) {
                machines.Quoted(p.machine);
                nicks.Quoted(p.nickName);
                countries.Number(static_cast<std::int64_t>(p.countryId));
                // The returned rows are matched by machine and not by position, since skipped
                // players leave gaps. The keys are views into the caller's span, which outlives
                // the map. For a machine listed twice, emplace keeps the first.
                byMachine.emplace(p.machine, &p);
            }
            Result created = conn.Run(kImportPlayers, Params()
                                                          .Add(std::string_view(machines.Text()))
                                                          .Add(std::string_view(nicks.Text()))
                                                          .Add(std::string_view(countries.Text())));
            if (!created.Ok()) {
                return false;
            }
            ArrayText types;
            ArrayText ids;
            ArrayText values;
            for (int i = 0; i < created.Rows(); ++i) { // players already stored are not returned
                const auto it = byMachine.find(created.Text(i, 1));
                if (it == byMachine.end()) {
                    continue;
                }
                for (const auto& [type, value] : {std::pair{RankType::Score, it->second->score},
                                                  std::pair{RankType::Star, it->second->stars}}) {
                    // Tests whether a value is present, not whether it is nonzero, so a score of 0
                    // is still imported.
                    if (value) {
                        types.Number(static_cast<std::int64_t>(type));
                        ids.Number(created.Int(i, 0));
                        values.Number(*value);
                    }
                }
            }
            if (types.Empty()) {
                continue;
            }
            Result bests = conn.Run(kImportBests, Params()
                                                      .Add(std::string_view(types.Text()))
                                                      .Add(std::string_view(ids.Text()))
                                                      .Add(std::string_view(values.Text())));
            if (!bests.Ok()) {
                return false;
            }
            for (int i = 0; i < bests.Rows(); ++i) {
                added.emplace_back(static_cast<RankType>(bests.Int(i, 0)), bests.Int(i, 1),
                                   BestKey(bests.Real(i, 2), bests.Int(i, 3)));
            }
        }
        if (!tx.Commit()) {
            return false;
        }
        if (m_shared) {
            // Many entries at once: rebuilding is cheaper than one change each.
            return LoadRanks(conn, true);
        }
        for (const auto& [type, player, key] : added) {
            Index(conn, RankSet::World(type), player, std::nullopt, key);
        }
        return true;
    }

    bool Healthy() override {
        for (const auto& backend : Backends()) {
            if (!backend.second) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::pair<std::string, bool>> Backends() override {
        Lease lease = Take();
        const bool records = lease.conn && lease.conn->Run(kHealth).Ok();
        bool ranks = m_ranks->Healthy();
        // A check also tries to rebuild the index, so a server that gets no player requests can
        // recover through its health checks. The index is then asked again, as the rebuild alone
        // does not prove that it answers.
        if (!ranks && lease.conn && Recover(*lease.conn)) {
            ranks = m_ranks->Healthy();
        }
        return {{"records: postgresql", records}, {"ranks: " + m_ranks->Name(), ranks}};
    }

    bool Flush() override { return true; } // every commit is already durable

private:
    // The latest top list of one world ranking, valid for exactly one pair of index version and
    // row count.
    struct TopCache {
        std::mutex mutex;
        bool filled = false;
        std::uint64_t version = 0;
        std::size_t count = 0;
        std::vector<RankRow> rows;
    };

    // A pooled connection, given back when the lease ends; null when no connection can be made.
    struct Lease {
        PgStorage* owner = nullptr;
        std::unique_ptr<Conn> held;
        Conn* conn = nullptr;
        Lease() = default;
        // Moving empties held in the source, so only the final owner gives the connection back.
        // The copied conn pointer in the source is not cleared and must not be used.
        Lease(Lease&&) = default;
        ~Lease() {
            if (held) {
                owner->Give(std::move(held));
            }
        }
    };

    // With ranks in this process, writes are applied one at a time so the index sees them in
    // commit order; a shared index orders them by their sequence numbers instead.
    using WriteGuard = std::unique_lock<std::mutex>;
    // An empty guard locks nothing, so callers treat both modes alike.
    WriteGuard Serialize() { return m_shared ? WriteGuard() : WriteGuard(m_writeMutex); }

    PgStorage(const PgOptions& options, std::unique_ptr<RankIndex> ranks, bool shared)
        : m_conninfo(options.conninfo), m_poolSize(std::max<std::size_t>(1, options.connections)),
          m_ranks(std::move(ranks)), m_shared(shared) {}

    Lease Take() {
        Lease lease;
        lease.owner = this;
        {
            std::unique_lock lock(m_poolMutex);
            // m_open counts idle, leased and just opening connections together. With a limit of 4
            // and four of them leased, a fifth caller waits here until one is given back or its
            // place is freed.
            m_poolReady.wait(lock, [&] { return !m_pool.empty() || m_open < m_poolSize; });
            if (!m_pool.empty()) {
                lease.held = std::move(m_pool.back());
                m_pool.pop_back();
            } else {
                // The place is claimed under the lock and the connection made outside it, so a
                // slow connect does not hold up threads that could use an idle one.
                ++m_open;
            }
        }
        if (lease.held && lease.held->Broken()) {
            // The count stays as it is: the new connection takes over the place of the broken one.
            lease.held.reset(); // the server restarted or the network dropped: connect afresh
        }
        if (!lease.held) {
            std::string error;
            lease.held = Conn::Connect(m_conninfo, error);
            if (lease.held && !lease.held->PrepareAll(error)) {
                lease.held.reset();
            }
            if (!lease.held) {
                LogError(error);
                std::lock_guard lock(m_poolMutex);
                // Gives the claimed place back and wakes one waiter, which may then try to connect
                // itself. Without this, each failed connect would shrink the pool for good.
                --m_open;
                m_poolReady.notify_one();
                return lease;
            }
        }
        lease.conn = lease.held.get();
        return lease;
    }

    void Give(std::unique_ptr<Conn> conn) {
        std::lock_guard lock(m_poolMutex);
        if (conn->Broken()) {
            // A broken connection is dropped and not pooled; its place becomes free, so the next
            // Take can open another.
            --m_open;
        } else {
            m_pool.push_back(std::move(conn));
        }
        m_poolReady.notify_one();
    }

    // A write of one player's entries: in write order, on a connection, in an open transaction,
    // with the player's row locked. Members end in reverse: the transaction (rolled back unless
    // committed), then the connection, then the write order.
    struct PlayerWrite {
        // The write order is taken before the connection, so writers waiting their turn do not
        // occupy the pool. The transaction is optional because it can start only after the
        // connection is known to exist and the index has been healed.
        explicit PlayerWrite(PgStorage& storage) : guard(storage.Serialize()), lease(storage.Take()) {}
        WriteGuard guard;
        Lease lease;
        std::optional<Transaction> tx;
        std::int64_t player = 0;
    };

    bool BeginPlayerWrite(std::string_view machine, PlayerWrite& w) {
        if (!w.lease.conn) {
            return false;
        }
        // Has to come before the transaction: a rebuild opens and commits a transaction of its own
        // on this same connection, which cannot be nested.
        Heal(*w.lease.conn);
        w.tx.emplace(*w.lease.conn);
        return w.tx->Open() && LockPlayer(*w.lease.conn, machine, w.player);
    }

    // A committed write that changed no entry but may change what the top lists show.
    bool Touched() {
        // A miss is logged but still counts as success, because the record itself is committed and
        // callers return this value as their answer.
        if (!m_ranks->Touch()) {
            LogError("the rank index (" + m_ranks->Name() + ") missed a change of a name or country");
        }
        return true;
    }

    void Index(Conn& conn, const RankSet& set, std::int64_t player, const std::optional<RankKey>& old,
               const RankKey& now) {
        // No second Apply follows a successful rebuild: it read the committed tables, and this
        // change was among them.
        if (!m_ranks->Apply(set, player, old, now) && !Recover(conn)) {
            LogError("the rank index (" + m_ranks->Name() +
                     ") missed a change; it is rebuilt when it answers");
        }
    }

    // The rank of an entry of the records; an index found incomplete is rebuilt and asked again.
    bool Rank(Conn& conn, const RankSet& set, const RankKey& key, std::int64_t& rank) {
        return m_ranks->RankOf(set, key, rank) || (Recover(conn) && m_ranks->RankOf(set, key, rank));
    }

    // A shared index found behind on an earlier request is rebuilt before it is used again.
    void Heal(Conn& conn) {
        if (m_ranks->NeedsRebuild()) {
            // The outcome is ignored on purpose: a request that needs the index finds out when it
            // asks, and one that needs only the records can still go on.
            Recover(conn);
        }
    }

    // Rebuilds a shared index that lost its contents (one thread at a time; the others fail their
    // request meanwhile rather than wait). The rebuild reads the committed records, so it also holds
    // every change the index missed.
    bool Recover(Conn& conn) {
        // True is returned only when this call did the rebuild itself, so callers know that asking
        // the index again makes sense.
        if (!m_ranks->NeedsRebuild()) {
            return false;
        }
        std::unique_lock lock(m_recoverMutex, std::try_to_lock);
        // Asked again under the lock, because another thread may have finished a rebuild between
        // the first test and here.
        if (!lock.owns_lock() || !m_ranks->NeedsRebuild()) {
            return false;
        }
        const auto start = std::chrono::steady_clock::now();
        // Everything: an index can match the records in size and still miss a change.
        if (!LoadRanks(conn, true)) {
            return false;
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        engine::Log::Info("server storage (postgresql): rankings recovered in " + m_ranks->Name() + " in " +
                          std::to_string(ms.count()) + " ms");
        return true;
    }

    bool LockPlayer(Conn& conn, std::string_view machine, std::int64_t& player) {
        // The insert waits for another transaction that is creating the same machine. If that one
        // commits, no row comes back, and the second round finds and locks the committed row. Two
        // rounds are enough because nothing in this class deletes players.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Result r = conn.Run(kLockPlayer, Params().Add(machine));
            if (!r.Ok()) {
                return false;
            }
            if (r.Rows() > 0) {
                player = r.Int(0, 0);
                return true;
            }
            Result created = conn.Run(kNewPlayer, Params().Add(machine));
            if (!created.Ok()) {
                return false;
            }
            if (created.Rows() > 0) {
                player = created.Int(0, 0); // new in this transaction: nobody else sees it yet
                return true;
            }
            // Another instance created the player a moment ago: lock that row.
        }
        return false;
    }

    bool SelfRow(Conn& conn, RankType type, std::string_view machine, RankRow& row) {
        Heal(conn);
        std::optional<RankKey> key;
        // Without an entry there is no key to look up, so the row comes back with its default rank
        // and the call succeeds.
        return SelfQuery(conn, type, machine, row, key) &&
               (!key || Rank(conn, RankSet::World(type), *key, row.rank));
    }

    // The player's row of a world ranking without its rank; `key` is set when the player has an entry.
    bool SelfQuery(Conn& conn, RankType type, std::string_view machine, RankRow& row,
                   std::optional<RankKey>& key) {
        // Row and key are cleared first, which leaves three successful outcomes: an unknown
        // machine with only the machine set, a known player with name and country, and a player
        // with an entry, where the key is set too.
        row = RankRow{};
        row.machine = std::string(machine);
        key.reset();
        const bool racing = type == RankType::Racing;
        Result r = racing ? conn.Run(kSelfRacing, Params().Add(machine))
                          : conn.Run(kSelfBest, Params().Add(static_cast<std::int32_t>(type)).Add(machine));
        if (!r.Ok()) {
            return false;
        }
        if (r.Rows() == 0) {
            return true;
        }
        row.nickName = r.Text(0, 0);
        row.countryId = static_cast<std::int32_t>(r.Int(0, 1));
        if (r.IsNull(0, 2)) {
            return true;
        }
        row.value = r.Real(0, 2);
        if (racing) {
            row.levels = r.Int(0, 3);
            // The racing total is read a second time as an integer: a double holds whole numbers
            // exactly only up to 2^53, and the key must match the one the index was given.
            key = RacingKey(row.levels, r.Int(0, 2), r.Int(0, 4));
        } else {
            key = BestKey(row.value, r.Int(0, 3));
        }
        return true;
    }

    bool Init(bool forceRebuild, std::string& error) {
        // Opened outside the pool and not counted in its limit, so the server may hold one
        // connection more than configured. The instance lock belongs to this session and ends with
        // it.
        m_guard = Conn::Connect(m_conninfo, error);
        if (!m_guard) {
            return false;
        }
        const std::string lock = std::string("SELECT ") +
                                 (m_shared ? "pg_try_advisory_lock_shared(" : "pg_try_advisory_lock(") +
                                 std::to_string(kInstanceLock) + ")";
        {
            Result r(PQexec(m_guard->Raw(), lock.c_str()));
            // The try form answers at once with t or f and does not wait for the other server to
            // stop.
            if (!r.Ok() || r.Rows() != 1 || r.Text(0, 0) != "t") {
                error = m_shared ? "the database is held by a server that keeps its ranks in memory"
                                 : "the database is in use by another server (several servers share one "
                                   "database only with --ranks redis://...)";
                return false;
            }
        }
        // Tables first, statements second, since preparing needs the tables to exist.
        if (!Migrate(*m_guard, error) || !m_guard->PrepareAll(error)) {
            return false;
        }
        // An index in memory starts empty and is always filled completely; a shared one may have
        // survived the restart and is then only checked, unless a rebuild is asked for.
        if (!LoadRanks(*m_guard, forceRebuild || !m_shared)) {
            error = "cannot read the rankings into " + m_ranks->Name();
            return false;
        }
        return true;
    }

    bool Migrate(Conn& conn, std::string& error) {
        std::string why;
        // Servers that share their ranks can start together; the second one waits here until the
        // first has committed, then finds the tables in place. The lock ends with the transaction,
        // on commit as well as on rollback.
        if (!conn.Exec("BEGIN", &why) ||
            !conn.Exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")").c_str(),
                       &why)) {
            error = "cannot prepare the database: " + why;
            return false;
        }
        auto fail = [&](std::string text) {
            // Ends the transaction, which PostgreSQL keeps in a failed state after an error, and
            // releases the migration lock.
            conn.Exec("ROLLBACK");
            error = std::move(text);
            return false;
        };
        // Uses PQexec directly because no statement is prepared yet. to_regclass gives null for a
        // missing table instead of an error, which would end the transaction.
        Result ours(PQexec(conn.Raw(),
                           "SELECT to_regclass('halvex_schema') IS NOT NULL, "
                           "(SELECT count(*) FROM pg_tables WHERE schemaname = current_schema())"));
        if (!ours.Ok()) {
            return fail("cannot read the database's tables: " + ours.Error());
        }
        if (ours.Text(0, 0) != "t") {
            // Without the version table the schema must be empty. Creating tables beside foreign
            // ones is refused, as names such as players could clash.
            if (ours.Int(0, 1) != 0) {
                return fail("the database holds tables of another program");
            }
            if (!conn.Exec(kSchema, &why)) {
                return fail("cannot create the tables: " + why);
            }
        } else {
            Result v(PQexec(conn.Raw(), "SELECT max(version) FROM halvex_schema"));
            if (!v.Ok() || v.Rows() != 1) {
                return fail("cannot read the schema version: " + v.Error());
            }
            const std::int64_t version = v.Int(0, 0);
            if (version > kSchemaVersion) {
                return fail("the database was written by a newer server (schema " + std::to_string(version) +
                            ")");
            }
            // Later versions add their steps here, each moving the version up by one.
        }
        if (!conn.Exec("COMMIT", &why)) {
            error = "cannot prepare the database: " + why;
            return false;
        }
        return true;
    }

    // The entries of one set, read from the records.
    bool ReadSet(Conn& conn, const RankSet& set, std::vector<std::pair<std::int64_t, RankKey>>& entries) {
        entries.clear();
        Result r;
        switch (set.kind) {
        case RankSet::Kind::Score:
        case RankSet::Kind::Star:
            // The kind's number is passed as the rank_type, so for Score and Star it has to equal
            // the number of the matching RankType that SubmitBest stores.
            r = conn.Run(kLoadBests, Params().Add(static_cast<std::int32_t>(set.kind)));
            for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
                entries.emplace_back(r.Int(i, 0), BestKey(r.Real(i, 1), r.Int(i, 2)));
            }
            break;
        case RankSet::Kind::Racing:
            r = conn.Run(kLoadRacing);
            for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
                entries.emplace_back(r.Int(i, 0), RacingKey(r.Int(i, 1), r.Int(i, 2), r.Int(i, 3)));
            }
            break;
        case RankSet::Kind::Level:
            r = conn.Run(kLoadRuns, Params().Add(set.chapter).Add(set.level));
            for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
                entries.emplace_back(r.Int(i, 0), RunKey(r.Int(i, 1), r.Int(i, 2)));
            }
            break;
        }
        // A kind outside the switch leaves the result empty, which counts as a failure and not as
        // an empty set.
        return r.Ok();
    }

    // Rebuilds `sets` (all when empty) while writers of the records wait, so no change falls
    // between the read of the records and the index being marked complete.
    bool RebuildLocked(Conn& conn, bool all, int& rebuilt, std::size_t& total) {
        Transaction tx(conn);
        std::vector<std::pair<RankSet, std::int64_t>> sets;
        // SHARE mode conflicts with the lock an insert or update takes, so this waits for open
        // writes and holds back new ones, while plain reads continue. The sets are counted after
        // that, so counts and entries describe the same state. The players table is left out
        // because names and countries do not affect ranks.
        if (!tx.Open() || !conn.Exec("LOCK TABLE bests, runs, racing_totals IN SHARE MODE") ||
            !Sets(conn, sets)) {
            return false;
        }
        total = sets.size();
        std::vector<std::pair<std::int64_t, RankKey>> entries;
        for (const auto& [set, count] : sets) {
            bool complete = false;
            // Compares the index with the record count; a failed question ends the rebuild, while
            // an incomplete set is only marked for loading.
            if (!all && !m_ranks->Holds(set, count, complete)) {
                return false;
            }
            if (all || !complete) {
                if (!ReadSet(conn, set, entries) || !m_ranks->Rebuild(set, entries)) {
                    return false;
                }
                ++rebuilt;
            }
        }
        // The index is marked complete before the commit, which releases the table locks. In the
        // reverse order a writer could commit in between and its change might be missing from an
        // index called complete.
        return m_ranks->MarkComplete() && tx.Commit();
    }

    // Every set, with the number of its records.
    bool Sets(Conn& conn, std::vector<std::pair<RankSet, std::int64_t>>& sets) {
        sets.clear();
        // World sets are listed even when they have no entries, so an empty one is rebuilt as
        // empty too. With runs on 5 levels the list holds 3 + 5 = 8 sets.
        for (RankType type : {RankType::Score, RankType::Star}) {
            Result r = conn.Run(kCountBests, Params().Add(static_cast<std::int32_t>(type)));
            if (!r.Ok()) {
                return false;
            }
            sets.emplace_back(RankSet::World(type), r.Int(0, 0));
        }
        Result racing = conn.Run(kCountRacing);
        Result runs = conn.Run(kCountRuns);
        if (!racing.Ok() || !runs.Ok()) {
            return false;
        }
        sets.emplace_back(RankSet::World(RankType::Racing), racing.Int(0, 0));
        for (int i = 0; i < runs.Rows(); ++i) {
            sets.emplace_back(RankSet::Of(static_cast<std::int32_t>(runs.Int(i, 0)),
                                          static_cast<std::int32_t>(runs.Int(i, 1))),
                              runs.Int(i, 2));
        }
        return true;
    }

    // Fills the index from the records: always for an index in memory; for a shared one only the
    // sets that are empty or behind (or all of them when forced).
    bool LoadRanks(Conn& conn, bool all) {
        int rebuilt = 0;
        std::size_t total = 0;
        if (!RebuildLocked(conn, all, rebuilt, total)) {
            return false;
        }
        if (m_shared) {
            engine::Log::Info("server storage (postgresql): " + std::to_string(rebuilt) + " of " +
                              std::to_string(total) + " rankings rebuilt in " + m_ranks->Name());
        }
        return true;
    }

    const std::string m_conninfo;
    const std::size_t m_poolSize;
    std::unique_ptr<RankIndex> m_ranks;
    const bool m_shared;
    // Declared before the pool and therefore destroyed after it, so the instance lock is let go
    // only once the idle connections are closed.
    std::unique_ptr<Conn> m_guard; // holds the instance lock for the life of the storage
    std::mutex m_writeMutex;
    std::mutex m_recoverMutex;
    std::mutex m_poolMutex;
    std::condition_variable m_poolReady;
    std::vector<std::unique_ptr<Conn>> m_pool;
    // Connections idle, leased or being opened; guarded by m_poolMutex, like m_pool.
    std::size_t m_open = 0;
    std::array<TopCache, 3> m_topCache; // Score, Star, Racing
};

} // namespace

// Takes over the index; passing null selects ranks in this process's memory and with it the
// exclusive instance lock. Returns null with the reason in error when the storage cannot be
// opened.
std::unique_ptr<Storage> OpenPgStorage(const PgOptions& options, std::unique_ptr<RankIndex> ranks,
                                       std::string& error) {
    return PgStorage::Open(options, std::move(ranks), error);
}

} // namespace halvex::server
