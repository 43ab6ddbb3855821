/*
 * Queues the asset handle of each text it loads and unloads the whole queue together, oldest
 * first.
 */
#include "game/data/ConfigMgr.h"

namespace OrvelBasic::Common {

ConfigMgr::ConfigMgr(engine::AssetLoader& a, std::span<const Preload> preloads) : m_assets(a) {
    // While this is false LoadRes skips its own release, so handles of earlier preloads stay
    // queued until the call below.
    __openrelease = false;
    for (Preload preload : preloads) {
        if (preload) {
            preload(*this);
        }
    }
    ClearCacheRes();
    __openrelease = true;
}

ConfigMgr::~ConfigMgr() {
    ClearCacheRes();
}

void ConfigMgr::ClearCacheRes() {
    while (!resQeuue.empty()) {
        m_assets.Unload(resQeuue.front());
        resQeuue.pop_front();
    }
}

std::optional<std::string> ConfigMgr::LoadText(std::string_view path) {
    auto handle = m_assets.Load<engine::TextAsset>(path);
    // Queued before the text is checked, so a failed load is unloaded too.
    resQeuue.push_back(handle);
    if (auto text = handle->Asset().As<engine::TextAsset>()) {
        return text->text();
    }
    return std::nullopt;
}

} // namespace OrvelBasic::Common
