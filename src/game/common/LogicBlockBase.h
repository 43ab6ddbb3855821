#pragma once

#include "game/common/CacheCenter.h"
#include "game/common/StateBase.h"

#include <memory>
#include <string>

namespace OrvelBasic::Common {

/// A logic block: a state of LogicBlockMgr's machine that may own an asset cache, emptied when
/// the block is left.
class LogicBlockBase : public StateBase<std::string> {
public:
    /// The block's cache (set by the concrete block), or null.
    std::unique_ptr<CacheCenter> cc;
    /// True while the cache is being emptied.
    bool clearing = false;

    /// The base update, then the cache's per-frame step.
    void OnUpdate() override;
    /// The base end, then empties the cache (clearing is set until the cache reports the end).
    void OnEnd() override;
    /// True when there is a cache and it has started loading.
    bool HaveCache() const { return cc && cc->HaveData(); }
    /// The cache entry stored under `key` as a T, or null.
    template <class T>
    T* GetRes(const std::string& key) const {
        return cc ? dynamic_cast<T*>(cc->Get(key)) : nullptr;
    }
};

} // namespace OrvelBasic::Common
