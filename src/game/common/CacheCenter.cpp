#include "game/common/CacheCenter.h"

#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"

namespace OrvelBasic::Common {

void CacheCenter::AddReadyCache(std::shared_ptr<CacheBase> cb) {
    if (cb) {
        _readCache.push_back(std::move(cb));
    }
}

void CacheCenter::StartDown() {
    if (haveData) {
        XDebug::Log("CacheCenter Have Data", LogHelper::SYS);
        return;
    }
    // Set first, so a handler of an immediately empty queue already sees the cache started.
    haveData = true;
    Next();
}

void CacheCenter::Next() {
    if (readIndex >= static_cast<std::int32_t>(_readCache.size())) {
        // Forgotten before the event, so a handler may start a new round.
        curcache.reset();
        _onDownOver();
        return;
    }
    curcache = _readCache[static_cast<std::size_t>(readIndex)];
    ++readIndex;
    auto entry = curcache;
    entry->OnLoad();
}

void CacheCenter::OnUpdate() {
    if (!curcache || !curcache->IsDone()) {
        return;
    }
    auto entry = curcache;
    const std::string& key = entry->Key();
    if (_cacheDic.contains(key)) {
        XDebug::LogError("CacheCenter Have Data:" + key, LogHelper::SYS);
    }
    if (!entry->Error().empty()) {
        XDebug::LogError(entry->Error() + ":" + key, LogHelper::SYS);
    }
    _cacheDic[key] = entry;
    std::uint64_t clears = m_clears;
    _onCacheDownOver(entry.get());
    // A handler that cleared the cache ended this round.
    if (clears == m_clears) {
        Next();
    }
}

CacheBase* CacheCenter::Get(const std::string& key) const {
    auto it = _cacheDic.find(key);
    return it == _cacheDic.end() ? nullptr : it->second.get();
}

void CacheCenter::Clear(const std::function<void()>& over) {
    auto entries = std::move(_readCache);
    _readCache.clear();
    _readCache.reserve(30);
    for (const auto& entry : entries) {
        if (entry->Error().empty()) {
            entry->OnUnload();
        }
    }
    _cacheDic.clear();
    readIndex = 0;
    haveData = false;
    // The entry being loaded belonged to the cleared round: it must not finish into the new one.
    curcache.reset();
    ++m_clears;
    if (over) {
        over();
    }
}

} // namespace OrvelBasic::Common
