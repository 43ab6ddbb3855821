#pragma once

#include "game/common/CacheAsset.h"

#include <cstdint>

namespace OrvelBasic::Common {

/// A cache entry that loads one asset by path asynchronously; done once the load finished.
class CacheAssetAsync : public CacheAsset {
public:
    using CacheAsset::CacheAsset;

    /// Starts the load (state 1).
    void OnLoad() override;
    /// True once the load finished (state 2); then Error is "no asset" when there is nothing.
    bool IsDone() override;

    /// 0 before loading, 1 while loading, 2 when done.
    std::int32_t State() const { return state; }

protected:
    std::int32_t state = 0;
};

} // namespace OrvelBasic::Common
