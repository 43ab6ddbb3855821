/*
 * Formats each message as one line and passes it to stderr, an optional file and the registered
 * listeners. The shared state sits behind one mutex, which Write holds for the output and for
 * copying the listener list, but not while the listeners run. Listeners get the bare level and
 * text, without the timestamp and letter.
 */
#include "engine/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    LogLevel consoleLevel = LogLevel::Info;
    int nextListenerId = 1;
    std::vector<std::pair<int, Log::Listener>> listeners;
};

// Built on first use, so logging also works from the initialisers of other static objects.
LogState& State() {
    static LogState state;
    return state;
}

char LevelLetter(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return 'I';
    case LogLevel::Warning:
        return 'W';
    case LogLevel::Error:
        return 'E';
    }
    return '?';
}

std::string Timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Taken from the same clock reading as the seconds: a count ending in 007 prints as .007.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

} // namespace

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::string line = Timestamp();
    line += ' ';
    line += LevelLetter(level);
    line += ' ';
    line += text;
    line += '\n';

    std::vector<Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (level >= s.consoleLevel) {
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        if (s.file) {
            std::fwrite(line.data(), 1, line.size(), s.file);
            // Flushed per line, so the lines already written survive if the process crashes.
            std::fflush(s.file);
        }
        listeners.reserve(s.listeners.size());
        for (auto& [id, l] : s.listeners) {
            // Copies the callable, not a reference, since the list may change once the lock is
            // released. A listener removed by another thread meanwhile can still get this one
            // line.
            listeners.push_back(l);
        }
    }
    // Outside the lock so a listener may log or remove itself.
    for (auto& l : listeners) {
        l(level, text);
    }
}

bool Log::OpenFile(const std::string& path) {
    // Opened before taking the lock, because Error locks the same mutex and would deadlock. On
    // failure the previous file stays in use.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        Error("cannot open log file " + path);
        return false;
    }
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
    }
    s.file = f;
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        // Cleared so that Write skips the file and a second close does nothing.
        s.file = nullptr;
    }
}

void Log::SetConsoleLevel(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not handed out again after a removal.
    int id = s.nextListenerId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](const auto& p) { return p.first == id; });
}

} // namespace engine
