/*
 * Queues log lines from any thread for a writer to drain. The platform listener and direct calls
 * both push under one mutex, while the writer alternates WaitForItems and TakeItems. Lines already
 * queued at Release can still be taken.
 */
#include "game/common/LogWriteOut.h"

#include <utility>

void LogWriteOut::Capture::Push(std::string_view condition, std::string_view stackTrace,
                                engine::LogLevel type) {
    {
        std::lock_guard lock(m_writeObject);
        m_vLogs.push_back(
            LogItem{std::string(condition), std::string(stackTrace), type, std::chrono::system_clock::now()});
    }
    m_writeEvent.notify_all();
}

LogWriteOut::LogWriteOut() : m_capture(std::make_shared<Capture>()) {
    m_listenerId =
        engine::Log::AddListener([capture = m_capture](engine::LogLevel level, std::string_view text) {
            // Read in its own scope because Push locks the same non-recursive mutex.
            bool open;
            {
                std::lock_guard lock(capture->m_writeObject);
                open = capture->IsOpen;
            }
            if (open) {
                capture->Push(text, {}, level);
            }
        });
}

LogWriteOut::~LogWriteOut() {
    Release();
}

void LogWriteOut::OnLogMessageThread(std::string_view condition, std::string_view stackTrace,
                                     engine::LogLevel type) {
    m_capture->Push(condition, stackTrace, type);
}

void LogWriteOut::Release() {
    {
        std::lock_guard lock(m_capture->m_writeObject);
        // Changed under the lock so a waiter cannot test the flag, miss the notify and sleep until
        // its timeout.
        m_capture->IsOpen = false;
    }
    m_capture->m_writeEvent.notify_all();
    if (m_listenerId != 0) {
        // Zeroing the id lets the destructor's call after an explicit Release skip the removal.
        engine::Log::RemoveListener(std::exchange(m_listenerId, 0));
    }
}

bool LogWriteOut::IsOpen() const {
    std::lock_guard lock(m_capture->m_writeObject);
    return m_capture->IsOpen;
}

bool LogWriteOut::WaitForItems(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_capture->m_writeObject);
    m_capture->m_writeEvent.wait_for(lock, timeout,
                                     [this] { return !m_capture->m_vLogs.empty() || !m_capture->IsOpen; });
    // Still true after Release while lines remain, so the last ones can be drained.
    return !m_capture->m_vLogs.empty();
}

std::deque<LogWriteOut::LogItem> LogWriteOut::TakeItems() {
    std::lock_guard lock(m_capture->m_writeObject);
    return std::exchange(m_capture->m_vLogs, {});
}
