#pragma once

#include <string>
#include <string_view>

namespace halvex::server {

/// How much the server logs: Debug adds one line per request; Info (the default) start, stop and
/// refused requests of normal play; Warning refused requests; Error storage failures only.
enum class ServerLogLevel { Debug, Info, Warning, Error };

/// Sets the level for every server in the process (and the platform log's console level).
void SetServerLogLevel(ServerLogLevel level);
ServerLogLevel GetServerLogLevel();

/// Parses "debug", "info", "warning" or "error"; false for anything else.
bool ParseServerLogLevel(std::string_view text, ServerLogLevel& level);

/// True when lines of `level` are written (to skip building a line nobody reads).
bool ServerLogEnabled(ServerLogLevel level);
/// Writes one line at `level` when that level is enabled. Safe from any thread.
void ServerLogWrite(ServerLogLevel level, const std::string& text);
/// Request text fit for a log line: control characters become '?', length capped at 300 bytes.
std::string Printable(std::string_view text);

} // namespace halvex::server
