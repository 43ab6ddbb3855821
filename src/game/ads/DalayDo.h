#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace OrvelBasic::AD {

/// A unit's delayed actions, run from the unit's per-frame update.
class DalayDo {
public:
    struct DoItem {
        std::int32_t type = 0; ///< 0 = after frames, 1 = after seconds of game time
        std::function<void()> OnDo;
        float float0 = 0;      ///< due game time in seconds
        std::int32_t int0 = 0; ///< frames counted so far
        std::int32_t int1 = 0; ///< frames wanted
    };

    /// Runs `a` on the `f`-th following OnUpdata (values below 1 run on the next).
    void DoFrame(std::int32_t f, std::function<void()> a);
    /// Runs `a` on the first OnUpdata at which game time exceeds now + `s` seconds.
    void DoSecond(float s, std::function<void()> a);
    /// Counts one frame and runs the items that are due, in queue order; due items are removed.
    void OnUpdata();

    std::vector<DoItem> items;
};

} // namespace OrvelBasic::AD
