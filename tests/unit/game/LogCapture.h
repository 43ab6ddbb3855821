/*
 * Registers a listener with the engine log when built, stores a copy of each line's level and text
 * under a mutex, and removes the listener when destroyed. Tests read the stored lines by copy, or
 * take the texts and empty the store in one locked step.
 */
#pragma once

#include "engine/core/Log.h"

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvex_test {

/// Records every platform log line written while it exists.
class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    LogCapture() {
        m_id = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(m_id); }
    // The listener lambda holds this object's address, so a copy or move would leave the log
    // writing to the old object.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    /// The texts of the lines written so far, then forgets them.
    std::vector<std::string> TakeTexts() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (auto& line : m_lines) {
            texts.push_back(std::move(line.text));
        }
        m_lines.clear();
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    int m_id = 0;
};

} // namespace halvex_test
