#include "server/Storage.h"

#include "server/PgStorage.h"
#include "server/RankIndex.h"

namespace halvex::server {

namespace {

// The database address for the log, without a password ("postgresql://user:secret@host/db" or a
// "password=" parameter).
std::string RedactedUrl(std::string url) {
    const std::size_t scheme = url.find("://");
    const std::size_t at = url.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
        const std::size_t colon = url.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) {
            url.replace(colon + 1, at - colon - 1, "***");
        }
    }
    for (std::size_t p = url.find("password="); p != std::string::npos; p = url.find("password=", p + 1)) {
        const std::size_t end = url.find_first_of("&; ", p);
        url.replace(p + 9, (end == std::string::npos ? url.size() : end) - p - 9, "***");
    }
    return url;
}

} // namespace

bool IsPostgresUrl(const std::string& db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const StorageConfig& config, std::string& error,
                                     std::string& description) {
    if (!IsPostgresUrl(config.db)) {
        if (!config.ranks.empty()) {
            error = "shared ranks (--ranks) need a PostgreSQL database (--db postgresql://...)";
            return nullptr;
        }
        description = config.db.empty() ? "SQLite in memory" : "SQLite " + config.db;
        return OpenSqliteStorage(config.db, error);
    }
    std::unique_ptr<RankIndex> ranks;
    if (!config.ranks.empty()) {
        ranks = OpenRedisRankIndex(config.ranks, error);
        if (!ranks) {
            return nullptr;
        }
    }
    PgOptions options;
    options.conninfo = config.db;
    options.rebuildRanks = config.rebuildRanks;
    options.connections = config.connections;
    const std::string ranksName = ranks ? ranks->Name() : std::string("memory");
    auto storage = OpenPgStorage(options, std::move(ranks), error);
    if (storage) {
        description = "PostgreSQL " + RedactedUrl(config.db) + ", ranks in " + ranksName;
    }
    return storage;
}

} // namespace halvex::server
