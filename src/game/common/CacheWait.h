#pragma once

#include "game/common/CacheBase.h"

#include <cstdint>
#include <string>

namespace OrvelBasic::Common {

/// A cache entry that loads nothing and holds the queue for a number of frames.
class CacheWait : public CacheBase {
public:
    CacheWait(std::string key, std::int32_t frame) : CacheBase(std::move(key)), _frame(frame) {}

    /// Counts the calls; true from the `frame`-th call on.
    bool IsDone() override { return ++curframe >= _frame; }
    std::int32_t UnloadWait() override { return _frame; }

protected:
    std::int32_t _frame;
    std::int32_t curframe = 0;
};

} // namespace OrvelBasic::Common
