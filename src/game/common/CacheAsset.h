#pragma once

#include "game/common/CacheBase.h"

#include "engine/assets/AssetLoader.h"

#include <memory>
#include <string>

namespace OrvelBasic::Common {

/// A cache entry that loads one asset by path synchronously through the asset loader.
class CacheAsset : public CacheBase {
public:
    /// `assets` (the game's loader, which outlives the entry) may be null: loading then fails.
    CacheAsset(std::string key, std::string path, engine::AssetLoader* assets);
    CacheAsset(std::string key, std::string path, engine::AssetType type, engine::AssetLoader* assets);

    /// The asset path.
    const std::string Path;

    /// Loads `Path` now; Error becomes "no asset" when there is nothing.
    void OnLoad() override;
    /// Unloads the handle through the loader and forgets the asset.
    void OnUnload() override;

protected:
    std::shared_ptr<engine::AssetHandle> _ass;
    engine::AssetLoader* assets;
};

} // namespace OrvelBasic::Common
