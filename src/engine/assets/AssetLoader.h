#pragma once

#include "engine/assets/AnyAsset.h"
#include "engine/assets/Assets.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// One load through an AssetLoader: done at once for a synchronous load, in a later frame for an
/// asynchronous one; holds the asset until it is unloaded.
class AssetHandle {
public:
    AssetHandle(std::string path, AssetType type) : m_path(std::move(path)), m_type(std::move(type)) {}

    const std::string& Path() const { return m_path; }
    const AssetType& Type() const { return m_type; }
    /// True once the load finished, with or without an asset.
    bool IsDone() const { return m_done; }
    /// The asset; empty while loading, after a failure and after unloading.
    const AnyAsset& Asset() const { return m_asset; }
    /// Why the load failed, or empty.
    const std::string& Error() const { return m_error; }
    bool IsUnloaded() const { return m_unloaded; }

private:
    friend class AssetLoader;

    std::string m_path;
    AssetType m_type;
    AnyAsset m_asset;
    std::string m_error;
    bool m_done = false;
    bool m_unloaded = false;
};

/// The game's asset loader: loads templates, sounds and pictures by path through Assets,
/// synchronously or asynchronously, and hands out handles that are unloaded explicitly. The
/// shared copy of a path is forgotten once no handle (nor anyone else) holds it. Main thread only.
class AssetLoader {
public:
    /// Loads now; the handle is done, with the asset or an error (also logged).
    std::shared_ptr<AssetHandle> Load(std::string_view path, const AssetType& type);
    template <LoadableAsset T>
    std::shared_ptr<AssetHandle> Load(std::string_view path) {
        return Load(path, AssetType::Of<T>());
    }

    /// Starts a load that finishes in a later Assets::Update; then the handle is done and `done`
    /// (if given) is called with it, unless the handle was unloaded first.
    std::shared_ptr<AssetHandle> LoadAsync(std::string_view path, const AssetType& type,
                                           std::function<void(AssetHandle&)> done = {});
    template <LoadableAsset T>
    std::shared_ptr<AssetHandle> LoadAsync(std::string_view path,
                                           std::function<void(AssetHandle&)> done = {}) {
        return LoadAsync(path, AssetType::Of<T>(), std::move(done));
    }

    /// Lets go of the handle's asset (a pending load is dropped when it finishes); the shared copy
    /// goes when nobody else holds it. Nothing for null.
    void Unload(const std::shared_ptr<AssetHandle>& handle);
};

} // namespace engine
