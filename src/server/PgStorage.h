#pragma once

#include "server/Storage.h"

#include <cstddef>
#include <memory>
#include <string>

namespace halvex::server {

class RankIndex;

/// How the PostgreSQL storage connects.
struct PgOptions {
    std::string conninfo;        ///< a libpq connection string or "postgresql://..." URI
    std::size_t connections = 8; ///< the most connections the storage opens at once
    bool rebuildRanks = false;   ///< rebuild a shared rank index from the records even when complete
};

/// Opens the storage in the PostgreSQL database of `options`, creating or migrating its tables.
/// `ranks` null keeps the order of the rankings in this process (one server per database);
/// otherwise that index is shared by every server of the database, and sets found empty or behind
/// the records are rebuilt at start. Null with `error` set when the database cannot be reached, is
/// held by a server of the other mode, holds another program's tables or a newer schema.
std::unique_ptr<Storage> OpenPgStorage(const PgOptions& options, std::unique_ptr<RankIndex> ranks,
                                       std::string& error);

} // namespace halvex::server
