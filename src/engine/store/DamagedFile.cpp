/*
 * Tells whether SQLite finds a file's contents bad, and gets a bad file out of the way together
 * with its journals. The check reports damage only for a failed quick check or a corruption code,
 * so a locked or unreachable file yields nothing. The move does not run the check itself; the
 * caller decides that the file has to go.
 */
#include "engine/store/DamagedFile.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

std::optional<std::string> SqliteFileDamage(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    sqlite3* db = nullptr;
    // SQLite usually hands back a handle even when opening fails, so the close at the end runs on
    // every path from here.
    int rc = sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::optional<std::string> damage;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                const std::string result = text ? text : "";
                if (result != "ok") {
                    damage = "quick check: " + result;
                }
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
    }
    // The low byte is the primary result code, so an extended corruption code matches too. Opening
    // reads little of the file, so these codes mostly come from the prepare or the step.
    if (!damage && (rc & 0xFF) == SQLITE_NOTADB) {
        damage = "not a database";
    } else if (!damage && (rc & 0xFF) == SQLITE_CORRUPT) {
        damage = sqlite3_errstr(rc);
    }
    sqlite3_close(db);
    return damage;
}

std::optional<fs::path> MoveAsideDamaged(const fs::path& file, std::string& error) {
    std::error_code ec;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    fs::path aside;
    // Counts up from the current time until a name is free, since a rename may replace an existing
    // file. The symlink status makes a dangling link count as taken.
    do {
        aside = file.string() + ".corrupt-" + std::to_string(ms++);
    } while (fs::exists(fs::symlink_status(aside, ec)));
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path journal = file.string() + suffix;
        if (!fs::exists(fs::symlink_status(journal, ec))) {
            continue;
        }
        fs::rename(journal, aside.string() + suffix, ec);
        if (ec) {
            std::error_code removeEc;
            fs::remove(journal, removeEc);
            if (removeEc) {
                error = journal.string() + ": " + removeEc.message();
                return std::nullopt;
            }
        }
    }
    return aside;
}

} // namespace engine
