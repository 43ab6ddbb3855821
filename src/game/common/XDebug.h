#pragma once

#include "game/common/LogWriteOut.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// Channel filter in front of the platform log. Every message names a channel key (a bit mask);
/// it is written, as "[name]content", only when the key shares a bit with the active mask, which
/// is 0 (everything silent) at start. Configure at start-up; log from the main thread.
class XDebug {
public:
    XDebug() = delete;

    /// Writes "[name]content" at information level when `key` is active.
    static void Log(std::string_view content, std::uint32_t key);
    /// The same at warning level.
    static void LogWarning(std::string_view content, std::uint32_t key);
    /// The same at error level.
    static void LogError(std::string_view content, std::uint32_t key);

    /// When `key` is active, writes `format` prefixed with "[name]" at error level, with `args`
    /// put into its numbered holes ("{0}", "{1:D2}", ...).
    template <class... Args>
    static void LogErrorFormat(std::uint32_t key, std::string_view format, const Args&... args) {
        if (!Active(key)) {
            return;
        }
        engine::Log::Error(engine::Format(PrefixedFormat(key, format), args...));
    }

    /// True when `key` shares at least one bit with the active mask.
    static bool Active(std::uint32_t key);
    /// Replaces the active mask.
    static void SetLogActive(std::uint32_t state);
    /// Registers or replaces the display name of `key` (looked up for that exact key).
    static void AddKeyInfo(std::uint32_t key, std::string name);

    /// Hands over the file capture (may be null; a previous one is released).
    static void SetWriteOut(std::unique_ptr<LogWriteOut> writeout);
    /// The file capture, or null when there is none.
    static LogWriteOut* WriteOut();
    /// Releases the file capture if there is one and forgets it.
    static void SafeReleaseWriteOut();

private:
    /// The registered name of `key`, or "NoName".
    static std::string Key2Name(std::uint32_t key);
    /// "[{0}]{1}" filled with the channel name (braces escaped) and `format`.
    static std::string PrefixedFormat(std::uint32_t key, std::string_view format);
    static void Write(engine::LogLevel level, std::string_view content, std::uint32_t key);
};
