/*
 * Loads one asset through the loader for a cache entry and keeps the handle until OnUnload gives
 * it back.
 */
#include "game/common/CacheAsset.h"

namespace OrvelBasic::Common {

CacheAsset::CacheAsset(std::string key, std::string path, engine::AssetLoader* assets)
    : CacheBase(std::move(key)), Path(std::move(path)), assets(assets) {}

CacheAsset::CacheAsset(std::string key, std::string path, engine::AssetType type, engine::AssetLoader* assets)
    : CacheBase(std::move(key), std::move(type)), Path(std::move(path)), assets(assets) {}

void CacheAsset::OnLoad() {
    if (!assets) {
        SetError("no asset");
        return;
    }
    _ass = assets->Load(Path, Type());
    // The handle is kept even when it holds no asset, so OnUnload still returns it.
    if (!_ass->Asset()) {
        SetError("no asset");
    } else {
        asset = _ass->Asset();
    }
}

void CacheAsset::OnUnload() {
    if (_ass && assets) {
        assets->Unload(_ass);
    }
    // With the handle cleared, a second OnUnload does not reach the loader.
    _ass.reset();
    asset.Reset();
}

} // namespace OrvelBasic::Common
