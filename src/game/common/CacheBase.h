#pragma once

#include "engine/assets/AnyAsset.h"
#include "engine/assets/Assets.h"

#include <cstdint>
#include <string>

namespace OrvelBasic::Common {

/// One entry of an asset cache (CacheCenter): what to load under which key. The base entry
/// loads nothing and is done at once.
class CacheBase {
public:
    /// An entry for `key` of the most general resource type.
    explicit CacheBase(std::string key) : CacheBase(std::move(key), engine::AssetType::Any()) {}
    CacheBase(std::string key, engine::AssetType type) : m_key(std::move(key)), m_type(std::move(type)) {}
    virtual ~CacheBase() = default;
    CacheBase(const CacheBase&) = delete;
    CacheBase& operator=(const CacheBase&) = delete;

    /// The entry's key in the cache.
    const std::string& Key() const { return m_key; }
    /// The type to load.
    const engine::AssetType& Type() const { return m_type; }

    /// The loaded object (set by the entry kinds that load).
    engine::AnyAsset asset;

    /// Why loading failed, or empty.
    virtual const std::string& Error() const { return m_error; }
    /// True once the entry finished loading; the cache asks once per frame.
    virtual bool IsDone() { return true; }
    /// Starts loading.
    virtual void OnLoad() {}
    /// Lets go of what was loaded.
    virtual void OnUnload() {}
    /// Frames to hold a gradual unloading after this entry (kept for entry kinds; the cache does not ask).
    virtual std::int32_t UnloadWait() { return 0; }

protected:
    virtual void SetError(std::string value) { m_error = std::move(value); }

private:
    std::string m_key;
    engine::AssetType m_type;
    std::string m_error;
};

} // namespace OrvelBasic::Common
