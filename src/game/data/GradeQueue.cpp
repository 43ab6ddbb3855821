#include "game/data/GradeQueue.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

GradeQueue::GradeQueue(std::int32_t length, Loader greate_, Saver seve_)
    : count(length), greate(std::move(greate_)), seve(std::move(seve_)) {
    if (greate) {
        queue = greate();
    } else {
        engine::Log::Error("GradeQueue: no loader given; the window starts empty");
    }
}

void GradeQueue::Add(std::int32_t grade) {
    // Drops as many as needed, not just one: a window restored longer than its capacity (a
    // stored length left by an earlier task) must not keep counting old runs.
    const std::size_t keep = count > 1 ? static_cast<std::size_t>(count - 1) : 0;
    while (queue.size() > keep) {
        queue.pop_front();
    }
    queue.push_back(grade);
    if (seve) {
        seve(queue);
    }
}

std::int32_t GradeQueue::GetSum() const {
    std::int64_t sum = 0;
    for (std::int32_t v : queue) {
        sum += v;
    }
    using L = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, L::min(), L::max()));
}
