#pragma once

#include "engine/core/Fields.h"

#include <concepts>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

/// What a type needs to be loaded by path through Assets:
///   static constexpr std::string_view kAssetKind;            e.g. "Texture"
///   static std::vector<std::string> AssetExtensions();      e.g. {".png"}, tried in order
///   static std::shared_ptr<T> LoadAsset(const std::filesystem::path& file, std::string& error);
/// LoadAsset runs on the main thread; on failure it returns null and says why in `error`.
template <class T>
concept LoadableAsset = requires(const std::filesystem::path& file, std::string& error) {
    { T::kAssetKind } -> std::convertible_to<std::string_view>;
    { T::AssetExtensions() } -> std::convertible_to<std::vector<std::string>>;
    { T::LoadAsset(file, error) } -> std::same_as<std::shared_ptr<T>>;
};

/// The game's assets: maps paths such as "Player/Player0", "UI/UI_Hall" or
/// "Assets/Zandor/Resources/Sound/a10Button" to files under the assets folder, loads them once and
/// shares them while handles are held. Main thread only.
class Assets {
public:
    /// The assets folder: HALVEX_ASSETS, else "assets" next to the executable or in its parent
    /// folders, else the install prefix's share/halvex/assets. Empty when none is found.
    static std::filesystem::path FindRoot(const std::filesystem::path& executable);
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    /// The file of `path` with one of `extensions` (an extension already in the path is kept);
    /// nullopt when none exists or the path leaves the assets folder.
    static std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                        const std::vector<std::string>& extensions);

    /// Loads (or returns the loaded) asset; null with an error in the log when it cannot.
    template <LoadableAsset T>
    static std::shared_ptr<T> Load(std::string_view path);

    /// Loads in a later frame and calls `done` on the main thread from Update (null on failure).
    template <LoadableAsset T>
    static void LoadAsync(std::string_view path, std::function<void(std::shared_ptr<T>)> done);

    /// Forgets the shared copy of `path`; holders keep theirs until they let go.
    static void Release(std::string_view path);
    /// Forgets every shared copy nobody holds any more.
    static void ReleaseUnused();

    /// Runs pending asynchronous loads (a few per frame); the frame loop calls it.
    static void Update();
    /// Number of asynchronous loads not finished yet.
    static std::size_t PendingCount();

private:
    using Loader = std::function<std::shared_ptr<void>(const std::filesystem::path&, std::string&)>;
    static std::shared_ptr<void> LoadErased(std::string_view path, std::type_index type, std::string_view kind,
                                            const std::vector<std::string>& extensions, const Loader& loader);
    static void QueueErased(std::string_view path, std::function<void()> job);
};

template <LoadableAsset T>
std::shared_ptr<T> Assets::Load(std::string_view path) {
    Loader loader = [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<void> {
        return T::LoadAsset(file, error);
    };
    return std::static_pointer_cast<T>(
        LoadErased(path, std::type_index(typeid(T)), T::kAssetKind, T::AssetExtensions(), loader));
}

template <LoadableAsset T>
void Assets::LoadAsync(std::string_view path, std::function<void(std::shared_ptr<T>)> done) {
    std::string p(path);
    QueueErased(path, [p, done = std::move(done)] {
        auto asset = Load<T>(p);
        if (done) {
            done(std::move(asset));
        }
    });
}

/// A field naming an asset of type T by path; the template loader fills `asset`.
template <LoadableAsset T>
class AssetRef : public AssetSlot {
public:
    std::string_view AssetKind() const override { return T::kAssetKind; }
    /// Loads the asset of `path` if not loaded yet; null when the path is empty or it fails.
    T* Get() {
        if (!asset && !path.empty()) {
            asset = Assets::Load<T>(path);
        }
        return asset.get();
    }
    std::shared_ptr<T> asset;
};

} // namespace engine
