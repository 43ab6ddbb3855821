#pragma once

#include "game/common/CacheBase.h"
#include "game/common/Delegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrvelBasic::Common {

/// A per-owner preloader: the owner lists entries (AddReadyCache), starts the cache (StartDown)
/// and calls OnUpdate every frame; the entries load one after another, at most one finishing per
/// frame, and each finished entry (failed ones too) is kept under its key until Clear.
class CacheCenter {
public:
    CacheCenter() { _readCache.reserve(30); }
    CacheCenter(const CacheCenter&) = delete;
    CacheCenter& operator=(const CacheCenter&) = delete;

    /// Fired when every entry has finished.
    Delegate<>& OnDownOver() { return _onDownOver; }
    /// Fired with each entry as it finishes.
    Delegate<CacheBase*>& OnCacheDownOver() { return _onCacheDownOver; }

    /// Appends an entry to load (null is ignored).
    void AddReadyCache(std::shared_ptr<CacheBase> cb);
    /// Starts loading the entries in the order added; a second start logs "CacheCenter Have Data"
    /// (channel SYS) and changes nothing.
    void StartDown();
    /// The per-frame step: finishes the current entry when it is done and starts the next.
    void OnUpdate();
    /// The finished entry stored under `key`, or null.
    CacheBase* Get(const std::string& key) const;
    /// Unloads every entry without an error, forgets all of them and the one loading, and then
    /// calls `over` (if given).
    void Clear(const std::function<void()>& over = {});
    /// True once loading has been started (until Clear).
    bool HaveData() const { return haveData; }

private:
    void Next();

    Delegate<> _onDownOver;
    Delegate<CacheBase*> _onCacheDownOver;
    std::unordered_map<std::string, std::shared_ptr<CacheBase>> _cacheDic;
    std::vector<std::shared_ptr<CacheBase>> _readCache;
    std::int32_t readIndex = 0;
    std::shared_ptr<CacheBase> curcache;
    bool haveData = false;
    std::uint64_t m_clears = 0;
};

} // namespace OrvelBasic::Common
