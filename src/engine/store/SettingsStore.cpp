/*
 * Keeps typed settings in a map that answers all reads, and writes each change through to a
 * one-table SQLite file. Opening checks the file, loads its rows and prepares the two write
 * statements; a corrupt file is moved aside and replaced, and any other failure leaves a store
 * without a database that works in memory. Sets and deletes change the map first and then the row.
 * Keys whose write failed collect in m_unsaved until a later write or Save gets them through, and
 * a batch wraps many writes in one transaction.
 */
#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/store/DamagedFile.h"

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

// The kind column of a row. Stored numbers: never renumber.
enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

// Keys and strings are stored as blobs so every byte (embedded NULs included) round-trips.
constexpr const char* kCreateTable =
    "CREATE TABLE settings (key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
// The conflict clause replaces the kind along with the value, so a key can change from one type to
// another without being deleted first.
constexpr const char* kUpsert =
    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";

// Another process holding the write lock (a second game instance) makes a set wait this long
// before it fails; long enough to ride out a checkpoint, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 250;
// Rows skipped at load that are named one by one; the rest are only counted.
constexpr int kMaxSkipWarnings = 5;

// Borrowed, not owned: the destructor of the store it points to resets it.
SettingsStore* s_shared = nullptr;

// A key or value as it may appear in a log line: bounded, control bytes escaped.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 64;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        // Unsigned, because a byte of 0x80 or more would otherwise be negative where char is
        // signed. A newline (0x0a) is split into the digits 0 and a and comes out as \x0a.
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += text.size() > kMaxShown ? "\"..." : "\"";
    return out;
}

// Result codes that say the file could not be reached right now (locked, no permission, disk
// trouble) rather than that its contents are bad. Such a file is never moved aside.
bool IsTransient(int rc) {
    // Extended codes carry the primary code in the low byte: 266 (SQLITE_IOERR_READ) & 0xff is 10,
    // SQLITE_IOERR. A code not listed here makes Failure report corruption, and the file is then
    // moved aside, so a new "try later" code belongs in this list.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

std::string ErrorText(sqlite3* db, int rc) {
    // The connection's message describes its most recent call, so this has to run before anything
    // else uses the connection. Without a connection the generic text for the code is used.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    text += " (code " + std::to_string(rc) + ")";
    return text;
}

int BindBytes(sqlite3_stmt* stmt, int index, std::string_view bytes) {
    // A null pointer would bind SQL NULL instead of an empty blob.
    const char* data = bytes.empty() ? "" : bytes.data();
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. The bytes must stay alive
    // until the statement has run and its bindings are cleared, which WriteRow does before it
    // returns.
    return sqlite3_bind_blob64(stmt, index, data, bytes.size(), SQLITE_STATIC);
}

std::string_view ColumnBytes(sqlite3_stmt* stmt, int column) {
    // The blob is fetched before its size, the order SQLite asks for, as the fetch may convert the
    // value. The view points into the statement and lasts only until the next step or finalize.
    // NULL and an empty blob both come back as an empty view.
    const void* data = sqlite3_column_blob(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    if (!data || size <= 0) {
        return {};
    }
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

// Equal down to the bits, so -0.0 replaces 0.0 and NaN always writes.
bool SameValue(const SettingsStore::Value& a, const SettingsStore::Value& b) {
    // Values of different types are never the same, so replacing the int 1 by the float 1.0 is a
    // change that gets written.
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        // 0.0 is 0x00000000 and -0.0 is 0x80000000, which == would call equal.
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

// Owns a statement for the length of one step of opening.
struct Statement {
    // Filled in by the prepare call through its address. Copying is disabled because two owners
    // would finalize the same statement; finalizing null does nothing, so a failed prepare needs
    // no special case.
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Why opening stopped; `corrupt` decides between moving the file aside and staying in memory.
struct OpenFailure {
    bool corrupt = false;
    std::string reason;
};

OpenFailure Failure(sqlite3* db, int rc, std::string_view step) {
    // Whatever is not transient counts as corrupt, which leads Open to move the file aside. Use
    // this only for steps whose failure can be blamed on the file's contents.
    return {!IsTransient(rc), std::string(step) + ": " + ErrorText(db, rc)};
}

// Runs a statement that yields text rows (pragmas); collects the first column of each row.
int QueryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Rows are appended to what the vector already holds, so a caller that reuses it has to clear
    // it first. The texts are copied because SQLite's pointers end with the next step.
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s.stmt, 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    // SQLITE_DONE is the normal end of the rows; it becomes SQLITE_OK so that callers have one
    // success code to test.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Checks, without writing, that the database is a settings store or empty (then `empty` is set).
std::optional<OpenFailure> CheckSchema(sqlite3* db, bool& empty) {
    Statement objects;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &objects.stmt, nullptr);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, "reading the schema");
    }
    std::string settingsType;
    bool anyOther = false;
    while ((rc = sqlite3_step(objects.stmt)) == SQLITE_ROW) {
        const unsigned char* type = sqlite3_column_text(objects.stmt, 0);
        const unsigned char* name = sqlite3_column_text(objects.stmt, 1);
        // SQLite matches table names without regard to case, so the comparison does the same.
        if (name && sqlite3_stricmp(reinterpret_cast<const char*>(name), "settings") == 0) {
            // The placeholder keeps the string from being empty, which below means that no such
            // object exists.
            settingsType = type ? reinterpret_cast<const char*>(type) : "?";
        } else {
            anyOther = true;
        }
    }
    if (rc != SQLITE_DONE) {
        return Failure(db, rc, "reading the schema");
    }

    // No objects at all is what a newly created file looks like, and Attach then creates the
    // table. Objects without a settings table mean someone else's database, which must not be
    // written to. Other objects beside a settings table are tolerated.
    if (settingsType.empty()) {
        if (anyOther) {
            return OpenFailure{true, "a database without a settings table"};
        }
        empty = true;
        return std::nullopt;
    }
    if (settingsType != "table") {
        return OpenFailure{true, "\"settings\" is a " + settingsType + ", not a table"};
    }

    Statement columns;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &columns.stmt, nullptr);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, "reading the settings table");
    }
    static constexpr const char* kColumns[] = {"key", "kind", "value"};
    int count = 0;
    bool shapeOk = true;
    while ((rc = sqlite3_step(columns.stmt)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(columns.stmt, 1);
        bool isPrimaryKey = sqlite3_column_int(columns.stmt, 5) != 0;
        // The count is tested first so that a fourth column never indexes past kColumns. The last
        // test demands that the first column, and no other, is in the primary key. Declared types
        // are not compared; ReadRow checks the type of each value instead.
        if (count >= 3 || !name ||
            sqlite3_stricmp(reinterpret_cast<const char*>(name), kColumns[count]) != 0 ||
            isPrimaryKey != (count == 0)) {
            shapeOk = false;
        }
        ++count;
    }
    if (rc != SQLITE_DONE) {
        return Failure(db, rc, "reading the settings table");
    }
    // The count also catches a table with too few columns, whose existing columns may all have
    // matched.
    if (!shapeOk || count != 3) {
        return OpenFailure{true, "the settings table has the wrong columns"};
    }
    return std::nullopt;
}

// Reads one row into `value`; false (and `why`) for a row this version does not understand.
bool ReadRow(sqlite3_stmt* stmt, std::string_view key, SettingsStore::Value& value, std::string& why) {
    // The key view cannot tell NULL from an empty key, and an empty key is accepted, so the column
    // type decides.
    if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
        why = "no key";
        return false;
    }
    if (key.size() > SettingsStore::kMaxKeyBytes) {
        why = "key of " + std::to_string(key.size()) + " bytes";
        return false;
    }
    sqlite3_int64 kind = sqlite3_column_int64(stmt, 1);
    // Taken before the value is read, because SQLite leaves a column's type undefined once a read
    // has converted it.
    int type = sqlite3_column_type(stmt, 2);
    switch (kind) {
    case kKindInt: {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        // The value was read as 64 bits so that it can be range-checked: 3000000000 exceeds
        // 2147483647 and is refused here, where a 32-bit read would silently cut it down.
        if (type != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            why = "not an int32";
            return false;
        }
        value = static_cast<std::int32_t>(v);
        return true;
    }
    case kKindFloat:
        if (type == SQLITE_NULL) {
            // SQLite stores a bound NaN as NULL.
            value = std::numeric_limits<float>::quiet_NaN();
            return true;
        }
        // Whole numbers are accepted as well, so a stored integer 2 loads as 2.0f.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
            why = "not a number";
            return false;
        }
        value = static_cast<float>(sqlite3_column_double(stmt, 2));
        return true;
    case kKindString: {
        if (type != SQLITE_BLOB && type != SQLITE_TEXT) {
            why = "not a string";
            return false;
        }
        std::string_view bytes = ColumnBytes(stmt, 2);
        if (bytes.size() > SettingsStore::kMaxStringBytes) {
            why = "string of " + std::to_string(bytes.size()) + " bytes";
            return false;
        }
        value = std::string(bytes);
        return true;
    }
    default:
        // The row is only left out of the map; nothing removes it from the file at load.
        why = "unknown kind " + std::to_string(kind);
        return false;
    }
}

// Separates two kinds of trouble: a row with unusable contents is skipped with a warning and the
// rest still load, while an error from SQLite itself abandons the whole load. The caller gets the
// map only partly filled in that case and must discard it.
std::optional<OpenFailure> LoadRows(sqlite3* db, const std::string& file,
                                    std::map<std::string, SettingsStore::Value, std::less<>>& values) {
    Statement rows;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM settings", -1, &rows.stmt, nullptr);
    if (rc != SQLITE_OK) {
        return Failure(db, rc, "reading the settings");
    }
    int skipped = 0;
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        std::string_view key = ColumnBytes(rows.stmt, 0);
        SettingsStore::Value value;
        std::string why;
        if (ReadRow(rows.stmt, key, value, why)) {
            // The key is copied because its view dies with the next step. SQLite treats a text key
            // and a blob key with the same bytes as two rows; here they meet in one entry and the
            // later row wins.
            values.insert_or_assign(std::string(key), std::move(value));
            continue;
        }
        // With 7 bad rows the first 5 are named and the summary below reports all 7; with exactly
        // 5 there is no summary.
        if (++skipped <= kMaxSkipWarnings) {
            Log::Warning("Settings store \"" + file + "\": skipped the row of key " + Printable(key) + " (" +
                         why + ")");
        }
    }
    if (rc != SQLITE_DONE) {
        return Failure(db, rc, "reading the settings");
    }
    if (skipped > kMaxSkipWarnings) {
        Log::Warning("Settings store \"" + file + "\": skipped " + std::to_string(skipped) +
                     " rows it cannot read");
    }
    return std::nullopt;
}

} // namespace

// Gives back a store in every case, so callers need no null check. When the file cannot be used,
// the store has no database behind it and its sets still succeed in memory. At most two attaches
// are made: one to the file as found and, if that was corrupt, one to a fresh file.
std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path) {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    const std::string name = "Settings store \"" + path + "\"";
    if (path.empty()) {
        Log::Error("Settings store: no file given; settings are kept in memory only for this run");
        return store;
    }

    // An absolute path keeps SQLite from reading a name such as ":memory:" or "file:..." specially.
    std::error_code ec;
    fs::path file = fs::absolute(path, ec);
    if (ec) {
        file = path;
    }
    if (fs::path parent = file.parent_path(); !parent.empty()) {
        // A folder that already exists is not an error here.
        fs::create_directories(parent, ec);
        if (ec) {
            Log::Error(name + ": cannot create the folder \"" + parent.string() + "\" (" + ec.message() +
                       "); settings are kept in memory only for this run");
            return store;
        }
    }

    std::string reason;
    AttachResult result = store->Attach(file.string(), reason);
    if (result == AttachResult::Ok) {
        store->m_path = path;
        return store;
    }
    // The file may be perfectly good and just locked or unreadable at the moment, so it stays
    // where it is.
    if (result == AttachResult::Failed) {
        Log::Error(name + " cannot be opened (" + reason +
                   "); settings are kept in memory only for this run");
        return store;
    }

    // Corrupt: keep the old file for inspection under a name that never collides, start afresh.
    std::string moveError;
    // The failed attach has already closed its connection, so the file is no longer held open here
    // when it is renamed. Its journals move too; left behind, they could be applied to the new
    // file of the same name.
    const std::optional<fs::path> aside = MoveAsideDamaged(file, moveError);
    if (!aside) {
        Log::Error(name + " is unreadable (" + reason + ") and cannot be moved aside (" + moveError +
                   "); settings are kept in memory only for this run");
        return store;
    }
    Log::Error(name + " is unreadable (" + reason + "); moved it aside to \"" + aside->string() +
               "\" (suffix: milliseconds since 1970) and started an empty store");

    // Nothing is at this path any more, so the open creates a new file. A second failure of either
    // kind ends in memory-only mode rather than another move.
    result = store->Attach(file.string(), reason);
    if (result != AttachResult::Ok) {
        Log::Error(name + ": cannot create a fresh store (" + reason +
                   "); settings are kept in memory only for this run");
        return store;
    }
    store->m_path = path;
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    return std::unique_ptr<SettingsStore>(new SettingsStore());
}

SettingsStore* SettingsStore::Shared() {
    return s_shared;
}

void SettingsStore::SetShared(SettingsStore* store) {
    s_shared = store;
}

SettingsStore::~SettingsStore() {
    if (s_shared == this) {
        s_shared = nullptr;
    }
    Detach();
}

// Opens and validates the file, loads its rows and prepares the writes. Rows go into a local map
// that replaces m_values only after every step succeeded, so a failure leaves the current values
// alone and the connection closed.
SettingsStore::AttachResult SettingsStore::Attach(const std::string& file, std::string& reason) {
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so two threads must
    // not use the store at the same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    std::map<std::string, Value, std::less<>> values;

    // The steps run in a fixed order: checks that only read, then the journal and sync modes, then
    // the table if the file was empty, then loading and preparing. Each early return leaves
    // cleanup to the code after the lambda.
    auto attempt = [&]() -> std::optional<OpenFailure> {
        if (rc != SQLITE_OK) {
            return Failure(db, rc, "opening");
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Asking for read-write access can still yield a read-only connection when the file is
        // write-protected. Detecting it now avoids a store whose every set would fail.
        if (sqlite3_db_readonly(db, "main") == 1) {
            return OpenFailure{false, "the file is read-only"};
        }

        // Nothing is written before the file is known to be a store, so a file that is moved aside
        // keeps its bytes; that includes the checkpoint SQLite would otherwise run on close.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        std::vector<std::string> rows;
        rc = QueryTexts(db, "PRAGMA quick_check", rows);
        if (rc != SQLITE_OK) {
            return Failure(db, rc, "checking the file");
        }
        // A healthy file gives exactly one row, "ok"; otherwise the rows describe problems, and
        // the first goes into the reason.
        if (rows.size() != 1 || rows.front() != "ok") {
            return OpenFailure{true,
                               "check failed: " + (rows.empty() ? std::string("no answer") : rows.front())};
        }
        bool empty = false;
        if (auto failure = CheckSchema(db, empty)) {
            return failure;
        }

        // WAL with synchronous=NORMAL: a commit is in the OS once the call returns, so it survives
        // the process dying; a power cut may drop the last commits but never leaves a broken file.
        rows.clear();
        rc = QueryTexts(db, "PRAGMA journal_mode=WAL", rows);
        if (rc != SQLITE_OK) {
            return Failure(db, rc, "setting the journal mode");
        }
        if (rows.empty() || sqlite3_stricmp(rows.front().c_str(), "wal") != 0) {
            Log::Warning("Settings store \"" + file + "\": write-ahead journal unavailable, using \"" +
                         (rows.empty() ? std::string("?") : rows.front()) + "\"");
        }
        rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return Failure(db, rc, "setting the sync mode");
        }
        if (empty) {
            rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                return Failure(db, rc, "creating the settings table");
            }
        }
        if (auto failure = LoadRows(db, file, values)) {
            return failure;
        }

        // Both statements are kept until Detach and reused for every write; the persistent flag
        // tells SQLite to expect that.
        rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v3(db, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &m_delete, nullptr);
        }
        if (rc != SQLITE_OK) {
            // The file passed its checks, so this is our SQL against this SQLite, not a bad file.
            return OpenFailure{false, "preparing the writes: " + ErrorText(db, rc)};
        }
        // A good store is checkpointed when it closes, leaving a single file behind.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return std::nullopt;
    };

    // Set before the attempt so that Detach can close the handle on any failure, including a
    // failed open, which may still have produced one.
    m_db = db;
    std::optional<OpenFailure> failure = attempt();
    if (failure) {
        Detach();
        reason = failure->reason;
        return failure->corrupt ? AttachResult::Corrupt : AttachResult::Failed;
    }
    // The map now mirrors the file, so no earlier failed write is left to repeat.
    m_values = std::move(values);
    m_unsaved.clear();
    return AttachResult::Ok;
}

void SettingsStore::Detach() {
    // Statements go first, because sqlite3_close refuses to close a connection that still has any.
    // All three calls accept null, and the pointers are reset, so a second Detach, as in the
    // destructor after a failed attach, does nothing.
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_upsert = nullptr;
    m_delete = nullptr;
    // Closing the last connection checkpoints the journal into the main file.
    sqlite3_close(m_db);
    m_db = nullptr;
}

std::int32_t SettingsStore::GetInt(std::string_view key, std::int32_t def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return def;
    }
    // No conversion between types: a key set as float 2.0 gives the default here.
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return def;
    }
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        if (const auto* v = std::get_if<std::string>(&it->second)) {
            return *v;
        }
    }
    return std::string(def);
}

std::optional<SettingsStore::Value> SettingsStore::Get(std::string_view key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool SettingsStore::SetInt(std::string_view key, std::int32_t value) {
    return Write(key, Value(value));
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
    return Write(key, Value(value));
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    // Checked before the string is copied. ReadRow applies the same limit, so an accepted value is
    // not refused at the next load.
    if (value.size() > kMaxStringBytes) {
        Log::Error("Settings store: refused the value of key " + Printable(key) + ": " +
                   std::to_string(value.size()) + " bytes, at most " + std::to_string(kMaxStringBytes));
        return false;
    }
    return Write(key, Value(std::string(value)));
}

bool SettingsStore::HasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

// Updates the map, then the row. When the row cannot be written the result is false, but the new
// value stays readable and its key is remembered for a retry.
bool SettingsStore::Write(std::string_view key, const Value& value) {
    if (key.size() > kMaxKeyBytes) {
        Log::Error("Settings store: refused key " + Printable(key) + ": " + std::to_string(key.size()) +
                   " bytes, at most " + std::to_string(kMaxKeyBytes));
        return false;
    }
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        // An unchanged value is already on disk unless its last write failed.
        if (SameValue(it->second, value) && !m_unsaved.contains(key)) {
            return true;
        }
        it->second = value;
    } else {
        it = m_values.emplace(std::string(key), value).first;
    }
    return WriteRow(key, &it->second);
}

// A null value means the row is to be removed. Without a database there is nothing to write, which
// counts as success. A key leaves m_unsaved only when its row has been written or removed.
bool SettingsStore::WriteRow(std::string_view key, const Value* value) {
    if (!m_db) {
        return true;
    }
    sqlite3_stmt* stmt = value ? m_upsert : m_delete;
    int rc = BindBytes(stmt, 1, key);
    if (rc == SQLITE_OK && value) {
        // The index is the alternative's position in Value: int32, float, then string. Reordering
        // the variant would store values under the wrong kind.
        switch (value->index()) {
        case 0:
            rc = sqlite3_bind_int(stmt, 2, kKindInt);
            if (rc == SQLITE_OK) {
                rc = sqlite3_bind_int(stmt, 3, std::get<std::int32_t>(*value));
            }
            break;
        case 1:
            rc = sqlite3_bind_int(stmt, 2, kKindFloat);
            if (rc == SQLITE_OK) {
                rc = sqlite3_bind_double(stmt, 3, static_cast<double>(std::get<float>(*value)));
            }
            break;
        default:
            rc = sqlite3_bind_int(stmt, 2, kKindString);
            if (rc == SQLITE_OK) {
                rc = BindBytes(stmt, 3, std::get<std::string>(*value));
            }
            break;
        }
    }
    if (rc == SQLITE_OK) {
        // Outside a batch this step is a transaction of its own and commits at once.
        rc = sqlite3_step(stmt);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    // The message is copied now, before further calls on the connection can replace it.
    std::string error = rc == SQLITE_OK ? std::string() : ErrorText(m_db, rc);
    // The reset makes the statement ready for its next use, and clearing drops the pointers to the
    // caller's key and value, which end with this call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);

    if (rc != SQLITE_OK) {
        Log::Error("Settings store \"" + m_path + "\": cannot " + (value ? "write" : "remove") + " key " +
                   Printable(key) + ": " + error);
        // A failed removal is recorded as well: the key is then in m_unsaved but not in m_values,
        // which Save reads as a row to delete.
        if (!m_unsaved.contains(key)) {
            m_unsaved.emplace(key);
        }
        return false;
    }
    if (auto it = m_unsaved.find(key); it != m_unsaved.end()) {
        m_unsaved.erase(it);
    }
    // Inside a transaction the row is not final until the commit, so the key is noted in case
    // EndBatch has to mark it unsaved after all.
    if (m_inTransaction) {
        m_batchKeys.emplace(key);
    }
    return true;
}

SettingsStore::Batch::Batch(SettingsStore* store) : m_store(store) {
    if (m_store) {
        m_store->BeginBatch();
    }
}

SettingsStore::Batch::~Batch() {
    if (m_store) {
        m_store->EndBatch();
    }
}

void SettingsStore::BeginBatch() {
    // Only the outermost batch starts a transaction: depth 0 to 1 begins one, 1 to 2 just counts.
    // The depth rises even without a database, so that each EndBatch has its match.
    if (m_batchDepth++ > 0 || !m_db) {
        return;
    }
    // IMMEDIATE takes the write lock now, so any wait for another process happens once here and
    // not in the middle of the sets.
    const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // The sets still go through, each on its own.
        Log::Error("Settings store \"" + m_path + "\": cannot start a batch: " + ErrorText(m_db, rc));
        return;
    }
    m_inTransaction = true;
}

void SettingsStore::EndBatch() {
    // Going from 2 to 1 leaves the transaction open; going from 1 to 0 commits it, if one was
    // started.
    if (--m_batchDepth > 0 || !m_inTransaction) {
        return;
    }
    m_inTransaction = false;
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("Settings store \"" + m_path + "\": cannot commit a batch of " +
                   std::to_string(m_batchKeys.size()) + " keys: " + ErrorText(m_db, rc) +
                   "; they are written again on the next save");
        // A failed commit can leave the transaction open, and later writes would silently join it.
        // The map keeps the new values, so marking the batch's keys unsaved is enough for Save to
        // write them again.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_unsaved.insert(m_batchKeys.begin(), m_batchKeys.end());
    }
    m_batchKeys.clear();
}

bool SettingsStore::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    // A key missing from the map may still have a row in the file if an earlier removal failed, so
    // only a key absent from both sets needs no work.
    if (it == m_values.end() && !m_unsaved.contains(key)) {
        return true;
    }
    if (it != m_values.end()) {
        m_values.erase(it);
    }
    return WriteRow(key, nullptr);
}

bool SettingsStore::DeleteAll() {
    m_values.clear();
    m_unsaved.clear();
    if (!m_db) {
        return true;
    }
    // Clears the table as a whole, which also removes rows that were skipped at load and so were
    // never in the map.
    int rc = sqlite3_exec(m_db, "DELETE FROM settings", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("Settings store \"" + m_path + "\": cannot remove the keys: " + ErrorText(m_db, rc));
        return false;
    }
    return true;
}

bool SettingsStore::Save() {
    if (!m_db || m_batchDepth > 0) {
        return true; // a batch still open commits (and its journal is checkpointed) later
    }
    bool ok = true;
    // Retry what failed before; WriteRow drops a key from m_unsaved once it is written.
    std::set<std::string, std::less<>> pending = m_unsaved;
    // Walks the copy, since WriteRow erases from m_unsaved while this loop runs. A key no longer
    // in the map stands for a removal that failed.
    for (const std::string& key : pending) {
        auto it = m_values.find(key);
        // The write comes before "&& ok" so that one failure does not keep the remaining keys from
        // being tried.
        ok = WriteRow(key, it == m_values.end() ? nullptr : &it->second) && ok;
    }
    // Copies the journal into the main file and cuts the journal to zero length. If this fails,
    // the rows already committed are still held in the journal.
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("Settings store \"" + m_path +
                   "\": cannot checkpoint the journal: " + ErrorText(m_db, rc));
        ok = false;
    }
    return ok;
}

} // namespace engine
