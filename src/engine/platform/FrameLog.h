#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

/// The times of one frame, in microseconds of wall time.
struct FrameSample {
    double update = 0, physics = 0, draw = 0, present = 0;
    double Total() const { return update + physics + draw + present; }
};

/// Frame times of a run: one line per frame in a text file ("frame update physics draw present",
/// microseconds) and a summary (median, p99, max of each part and of the whole frame). The
/// summary is kept in fixed histograms, so an endless run costs no memory per frame.
class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    /// Starts writing `file` (replaced); false with the reason in `error`.
    bool Open(const std::filesystem::path& file, std::string& error);
    /// Adds frame number `frame`: its line goes to the file (when open), its times to the summary.
    void Add(std::int64_t frame, const FrameSample& sample);
    /// Frames added.
    std::int64_t Count() const { return m_count; }
    /// Median, p99 and max of each part (microseconds), one line each.
    std::string Summary() const;

private:
    /// Microseconds counted in 10 us buckets up to 200 ms, the rest in the last one; the exact max.
    struct Histogram {
        static constexpr int kBucketMicros = 10;
        static constexpr int kBuckets = 20000;
        std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(kBuckets, 0);
        double max = 0;
        void Add(double micros);
        /// The start of the bucket that holds the `fraction` quantile (capped by max): 10 us steps.
        double Quantile(double fraction, std::int64_t count) const;
    };

    std::FILE* m_file = nullptr;
    std::int64_t m_count = 0;
    std::array<Histogram, 5> m_parts; // update, physics, draw, present, frame
};

} // namespace engine
