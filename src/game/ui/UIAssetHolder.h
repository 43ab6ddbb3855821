#pragma once

#include "engine/core/Component.h"

#include <memory>

namespace engine {
class AssetHandle;
class AssetLoader;
} // namespace engine

namespace OrvelBasic::UI {

/// Keeps the template handle of a screen root and releases it when the root is freed, however
/// the root goes (closed, destroyed directly, or with its scene). Added by the screen manager; a
/// copy of the root carries no handle.
class UIAssetHolder : public engine::Component {
    ENGINE_COMPONENT(UIAssetHolder)

public:
    UIAssetHolder() = default;
    UIAssetHolder(const UIAssetHolder& other) : Component(other) {}
    ~UIAssetHolder() override;

    /// Holds `handle` until the root is freed; `loader` unloads it then while `alive` (the
    /// manager's token) lives, else the handle is dropped and its unused shared copy forgotten.
    void Hold(engine::AssetLoader& loader, std::weak_ptr<char> alive,
              std::shared_ptr<engine::AssetHandle> handle);

private:
    engine::AssetLoader* m_loader = nullptr;
    std::weak_ptr<char> m_alive;
    std::shared_ptr<engine::AssetHandle> m_handle;
};

} // namespace OrvelBasic::UI
