#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// Severity of a platform log line.
enum class LogLevel : std::uint8_t { Info, Warning, Error };

/// The platform log: every line goes to stderr and, once a file is opened, to that file too.
/// Listeners see every line on the thread that wrote it, so a listener must be thread-safe.
/// All functions may be called from any thread.
class Log {
public:
    using Listener = std::function<void(LogLevel level, std::string_view text)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    /// Appends every later line to the file at `path`; false (and an error line) when it cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    /// Lines below `level` are not written to stderr (the file and listeners still get them).
    static void SetConsoleLevel(LogLevel level);

    /// Registers a listener; the returned id removes it again.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
};

} // namespace engine
