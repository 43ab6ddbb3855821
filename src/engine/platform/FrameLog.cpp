/*
 * Collects frame times in five histograms, one per frame part and one for the sum, and can also
 * write the parts line by line to a text file. Add feeds both; Summary reads the histograms, so it
 * works without Open. A histogram keeps no count of its own and relies on m_count, which Add
 * raises once per frame.
 */
#include "engine/platform/FrameLog.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace engine {

FrameLog::~FrameLog() {
    if (m_file) {
        std::fclose(m_file);
    }
}

bool FrameLog::Open(const std::filesystem::path& file, std::string& error) {
    // Opened before the old file is closed, so a failure leaves the current log running.
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    if (!f) {
        error = "cannot write the frame log " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    if (m_file) {
        std::fclose(m_file);
    }
    m_file = f;
    std::fputs("# frame update_us physics_us draw_us present_us\n", m_file);
    return true;
}

void FrameLog::Histogram::Add(double micros) {
    micros = std::max(0.0, micros);
    max = std::max(max, micros);
    auto bucket = static_cast<std::int64_t>(micros / kBucketMicros);
    // 123 us falls in bucket 12; 250000 us would be 25000 and is held to the last one, 19999.
    ++counts[static_cast<std::size_t>(std::min<std::int64_t>(bucket, kBuckets - 1))];
}

double FrameLog::Histogram::Quantile(double fraction, std::int64_t count) const {
    if (count <= 0) {
        return 0;
    }
    // The added fraction rounds up to a rank: half of 5 frames is 2.5 and becomes the 3rd
    // smallest, while half of 4 stays 2.
    auto wanted = static_cast<std::int64_t>(fraction * static_cast<double>(count) + 0.999999);
    std::int64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += counts[static_cast<std::size_t>(i)];
        if (seen >= wanted) {
            return std::min(max, static_cast<double>(i * kBucketMicros));
        }
    }
    return max;
}

void FrameLog::Add(std::int64_t frame, const FrameSample& s) {
    ++m_count;
    // The order must match kNames in Summary, which labels the histograms by index.
    const double parts[5] = {s.update, s.physics, s.draw, s.present, s.Total()};
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        m_parts[i].Add(parts[i]);
    }
    if (m_file) {
        std::fprintf(m_file, "%" PRId64 " %.0f %.0f %.0f %.0f\n", frame, s.update, s.physics, s.draw,
                     s.present);
    }
}

std::string FrameLog::Summary() const {
    static constexpr const char* kNames[5] = {"update", "physics", "draw", "present", "frame"};
    std::string out = "frame times over " + std::to_string(m_count) + " frames (microseconds):\n";
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "  %-8s median %8.0f  p99 %8.0f  max %8.0f\n", kNames[i],
                      m_parts[i].Quantile(0.5, m_count), m_parts[i].Quantile(0.99, m_count), m_parts[i].max);
        out += line;
    }
    return out;
}

} // namespace engine
