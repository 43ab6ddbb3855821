#include "game/ui/UIAssetHolder.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Assets.h"

#include <string>

namespace OrvelBasic::UI {

UIAssetHolder::~UIAssetHolder() {
    if (!m_handle) {
        return;
    }
    if (m_loader && !m_alive.expired()) {
        m_loader->Unload(m_handle);
        return;
    }
    // The manager (and perhaps its loader) is gone, at shutdown: let go directly.
    std::string path = m_handle->Path();
    m_handle.reset();
    engine::Assets::ReleaseUnused(path);
}

void UIAssetHolder::Hold(engine::AssetLoader& loader, std::weak_ptr<char> alive,
                         std::shared_ptr<engine::AssetHandle> handle) {
    m_loader = &loader;
    m_alive = std::move(alive);
    m_handle = std::move(handle);
}

} // namespace OrvelBasic::UI
