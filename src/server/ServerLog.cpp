/*
 * Filters server log lines by one process-wide level and passes them to the engine log.
 * ServerLogWrite checks the level itself, so calling ServerLogEnabled first only saves building
 * the text. Printable is not applied by ServerLogWrite; callers run request text through it
 * themselves.
 */
#include "server/ServerLog.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>

namespace halvex::server {

namespace {

std::atomic<ServerLogLevel> g_level{ServerLogLevel::Info};

} // namespace

void SetServerLogLevel(ServerLogLevel level) {
    g_level = level;
    // Debug maps to the engine's Info because ServerLogWrite sends debug lines out through
    // Log::Info.
    engine::Log::SetConsoleLevel(level == ServerLogLevel::Error     ? engine::LogLevel::Error
                                 : level == ServerLogLevel::Warning ? engine::LogLevel::Warning
                                                                    : engine::LogLevel::Info);
}

ServerLogLevel GetServerLogLevel() {
    return g_level;
}

// Matching is case-sensitive, and `level` keeps its old value on failure.
bool ParseServerLogLevel(std::string_view text, ServerLogLevel& level) {
    if (text == "debug") {
        level = ServerLogLevel::Debug;
    } else if (text == "info") {
        level = ServerLogLevel::Info;
    } else if (text == "warning") {
        level = ServerLogLevel::Warning;
    } else if (text == "error") {
        level = ServerLogLevel::Error;
    } else {
        return false;
    }
    return true;
}

bool ServerLogEnabled(ServerLogLevel level) {
    // Relies on the enumerators running from Debug up to Error. Relaxed order suffices, as no
    // other data is published through the level.
    return level >= g_level.load(std::memory_order_relaxed);
}

void ServerLogWrite(ServerLogLevel level, const std::string& text) {
    if (!ServerLogEnabled(level)) {
        return;
    }
    switch (level) {
    case ServerLogLevel::Debug:
    case ServerLogLevel::Info:
        engine::Log::Info(text);
        break;
    case ServerLogLevel::Warning:
        engine::Log::Warning(text);
        break;
    case ServerLogLevel::Error:
        engine::Log::Error(text);
        break;
    }
}

// Control characters would let a client forge log lines.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMax = 300;
    std::string out;
    out.reserve(std::min(text.size(), kMax));
    for (char c : text.substr(0, kMax)) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; unsigned, they pass through unchanged.
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    if (text.size() > kMax) {
        out += "...";
    }
    return out;
}

} // namespace halvex::server
