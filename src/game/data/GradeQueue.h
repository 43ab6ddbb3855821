#pragma once

#include <cstdint>
#include <deque>
#include <functional>

/// The rolling window of per-run values of a task that adds up the last runs: at most `count`
/// values, oldest first, handed to the saver after every change.
class GradeQueue {
public:
    using Loader = std::function<std::deque<std::int32_t>()>;
    using Saver = std::function<void(const std::deque<std::int32_t>&)>;

    /// Capacity `length`; the window starts as `greate()` (an empty window, logged, when no
    /// loader is given). `seve` may be empty.
    GradeQueue(std::int32_t length, Loader greate, Saver seve);

    /// Appends `grade`, first dropping the oldest values so that at most `count` remain, then
    /// hands the window to the saver.
    void Add(std::int32_t grade);
    /// The sum of all values, saturated to the int32 range.
    std::int32_t GetSum() const;

    std::deque<std::int32_t> queue;
    const std::int32_t count;
    const Loader greate;
    const Saver seve;
};
