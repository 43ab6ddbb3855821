#pragma once

#include "engine/core/Log.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

/// The capture side of a log-to-file facility: queues every platform log line for a writer
/// thread. Capture starts on construction and ends with Release (or destruction).
/// All functions may be called from any thread.
class LogWriteOut {
public:
    /// One captured line.
    struct LogItem {
        std::string messageString;
        std::string stackTrace; ///< empty: the platform log carries no stack traces
        engine::LogLevel logType = engine::LogLevel::Info;
        std::chrono::system_clock::time_point time; ///< moment of capture; a writer shows it in local time
    };

    /// Subscribes to the platform log; IsOpen is true afterwards.
    LogWriteOut();
    /// Releases the capture.
    ~LogWriteOut();
    LogWriteOut(const LogWriteOut&) = delete;
    LogWriteOut& operator=(const LogWriteOut&) = delete;

    /// Queues one line with the current time, then wakes the writer. Any thread.
    void OnLogMessageThread(std::string_view condition, std::string_view stackTrace, engine::LogLevel type);
    /// Wakes the writer, clears IsOpen and stops receiving platform log lines. Idempotent.
    void Release();
    /// True from construction until Release.
    bool IsOpen() const;

    /// Writer side: waits at most `timeout` until a line is queued or the capture is released;
    /// true when lines are waiting.
    bool WaitForItems(std::chrono::milliseconds timeout);
    /// Writer side: takes every queued line, oldest first.
    std::deque<LogItem> TakeItems();

private:
    // Shared with the platform log listener, which may still run on another thread for a moment
    // after Release, so the queue outlives this object when needed.
    struct Capture {
        std::mutex m_writeObject;
        std::condition_variable m_writeEvent;
        std::deque<LogItem> m_vLogs;
        bool IsOpen = true;

        void Push(std::string_view condition, std::string_view stackTrace, engine::LogLevel type);
    };

    std::shared_ptr<Capture> m_capture;
    int m_listenerId = 0;
};
