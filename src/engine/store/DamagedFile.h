#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/// Why the SQLite file at `path` is damaged (not a database, or its quick check fails), or nothing
/// when it is sound, absent or merely cannot be opened (in use, no access). Opens it read-only.
std::optional<std::string> SqliteFileDamage(const std::filesystem::path& path);

/// Moves `file` and its journals ("-wal", "-shm", "-journal") aside to "<file>.corrupt-<ms>"
/// (milliseconds since 1970, never an existing name); a journal that cannot be moved is removed,
/// as it would be replayed into a fresh file. The new path, or nothing with `error` set.
std::optional<std::filesystem::path> MoveAsideDamaged(const std::filesystem::path& file, std::string& error);

} // namespace engine
