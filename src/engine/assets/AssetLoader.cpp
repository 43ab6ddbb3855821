/*
 * Gives each load a handle of its own on top of the shared cache in Assets. A synchronous load
 * fills the handle before returning; an asynchronous one fills it from a queued job. Unloading
 * empties the handle first and then lets the cache drop its copy if that was the last holder.
 */
#include "engine/assets/AssetLoader.h"

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<AssetHandle> AssetLoader::Load(std::string_view path, const AssetType& type) {
    auto handle = std::make_shared<AssetHandle>(std::string(path), type);
    auto object = Assets::TryLoad(path, type, handle->m_error);
    if (object) {
        handle->m_asset = AnyAsset(std::move(object), type.object);
    } else {
        Log::Error("cannot load " + std::string(type.kind) + " \"" + handle->m_path +
                   "\": " + handle->m_error);
    }
    handle->m_done = true;
    return handle;
}

std::shared_ptr<AssetHandle> AssetLoader::LoadAsync(std::string_view path, const AssetType& type,
                                                    std::function<void(AssetHandle&)> done) {
    auto handle = std::make_shared<AssetHandle>(std::string(path), type);
    // The queued job does not keep the handle alive. A caller who drops the handle cancels the
    // load, and `done` is then not called.
    std::weak_ptr<AssetHandle> weak = handle;
    Assets::LoadAsync(path, type,
                      [weak, p = std::string(path), objectType = type.object,
                       done = std::move(done)](std::shared_ptr<void> object, const std::string& error) {
                          auto h = weak.lock();
                          if (!h || h->m_unloaded) {
                              // Nobody wants it any more: do not keep a shared copy for it.
                              object.reset();
                              // An unloaded handle still becomes done, so code polling IsDone does
                              // not wait for ever.
                              if (h) {
                                  h->m_done = true;
                              }
                              Assets::ReleaseUnused(p);
                              return;
                          }
                          h->m_error = error;
                          if (object) {
                              h->m_asset = AnyAsset(std::move(object), objectType);
                          }
                          // Set before the callback, which thus sees a finished handle.
                          h->m_done = true;
                          if (done) {
                              done(*h);
                          }
                      });
    return handle;
}

void AssetLoader::Unload(const std::shared_ptr<AssetHandle>& handle) {
    if (!handle || handle->m_unloaded) {
        return;
    }
    handle->m_unloaded = true;
    handle->m_asset.Reset();
    // Must follow the Reset above: while the handle holds the asset, the cache is not its only
    // owner and would keep it.
    Assets::ReleaseUnused(handle->m_path);
}

} // namespace engine
