#pragma once

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

#include <concepts>
#include <cstddef>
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

/// Reads one resolved file into an asset (type-erased LoadAsset).
using AssetLoadFunction = std::function<std::shared_ptr<void>(const std::filesystem::path&, std::string&)>;

/// A loadable type chosen at run time: how callers that name "some type" (the asset loader
/// facade, asset caches) reach the typed loaders.
struct AssetType {
    /// Part of the cache key: the same path loaded as another type is another asset.
    std::type_index key = typeid(void);
    /// The C++ type of the loaded object.
    std::type_index object = typeid(void);
    std::string_view kind;
    /// Tried in order; empty means "any extension" (the path as it stands, else the first file,
    /// by name, whose name without extension is the path's last part).
    std::vector<std::string> extensions;
    AssetLoadFunction load;

    /// The descriptor of T (one per type, made on first use).
    template <LoadableAsset T>
    static const AssetType& Of();
    /// The most general type: whatever file lies at the path, as raw bytes (a TextAsset).
    static const AssetType& Any();
};

/// The game's assets: maps paths such as "Player/Player0", "UI/UI_Hall" or
/// "Assets/Zandor/Resources/Sound/a10Button" to files under the assets folder, loads them once and
/// shares them while handles are held. Main thread only.
///
/// Paths are relative, '/'-separated, and kept as folders under the root: "UI/UI_Hall" is
/// `<root>/UI/UI_Hall.json` for a template, and "Assets/Zandor/Resources/Sound/a10Button" is
/// `<root>/Assets/Zandor/Resources/Sound/a10Button.wav` (the prefix is kept as it is). Refused:
/// empty or over-long paths, absolute paths, drive letters (':'), backslashes, NUL and control
/// characters, empty, "." and ".." parts, and files that lie outside the root once symbolic links
/// are followed.
class Assets {
public:
    /// Longest accepted path, in bytes, and longest part between slashes.
    static constexpr std::size_t kMaxPathLength = 512;
    static constexpr std::size_t kMaxPartLength = 255;
    /// Asynchronous loads completed per Update: a fixed number, so runs stay deterministic.
    static constexpr std::size_t kJobsPerUpdate = 4;

    /// The assets folder: HALVEX_ASSETS, else the installed share/halvex/assets beside the
    /// executable's bin/ folder, else the source folder's assets/ the build was made from, else
    /// "assets" next to the executable or in its parent folders. Empty when none is found. An
    /// empty `executable` means the running program. Build folders (holding CMakeFiles) are never
    /// taken for an assets folder.
    static std::filesystem::path FindRoot(const std::filesystem::path& executable);
    /// FindRoot with `sourceAssets` as the source folder's assets/ (empty: none).
    static std::filesystem::path FindRoot(const std::filesystem::path& executable,
                                          const std::filesystem::path& sourceAssets);
    /// Sets the assets folder and forgets every shared copy (holders keep theirs).
    static void SetRoot(std::filesystem::path root);
    /// The assets folder; found with FindRoot at first use unless SetRoot was called.
    static const std::filesystem::path& Root();

    /// True when `path` is an acceptable asset path; otherwise false and the reason in `error`.
    static bool ValidatePath(std::string_view path, std::string& error);

    /// The file of `path` with one of `extensions` (an extension already in the path is kept);
    /// nullopt when none exists or the path leaves the assets folder.
    static std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                        const std::vector<std::string>& extensions);
    /// Resolve, with the reason in `error` when there is no file.
    static std::optional<std::filesystem::path>
    Resolve(std::string_view path, const std::vector<std::string>& extensions, std::string& error);

    /// Loads (or returns the loaded) asset; null with an error in the log when it cannot.
    template <LoadableAsset T>
    static std::shared_ptr<T> Load(std::string_view path);
    /// Load without logging: null with the reason in `error`.
    template <LoadableAsset T>
    static std::shared_ptr<T> TryLoad(std::string_view path, std::string& error);
    /// Load for a type chosen at run time; null with the reason in `error` (not logged).
    static std::shared_ptr<void> TryLoad(std::string_view path, const AssetType& type, std::string& error);

    /// Loads in a later frame and calls `done` on the main thread from Update (null on failure).
    template <LoadableAsset T>
    static void LoadAsync(std::string_view path, std::function<void(std::shared_ptr<T>)> done);
    /// LoadAsync for a type chosen at run time; `done` gets the asset, or null and the reason
    /// (which is also logged).
    static void LoadAsync(std::string_view path, const AssetType& type,
                          std::function<void(std::shared_ptr<void>, const std::string&)> done);

    /// Forgets the shared copy of `path`; holders keep theirs until they let go.
    static void Release(std::string_view path);
    /// Forgets every shared copy nobody holds any more.
    static void ReleaseUnused();
    /// Forgets the shared copies of `path` that nobody holds any more.
    static void ReleaseUnused(std::string_view path);
    /// Forgets every shared copy and every pending load (tests, shutdown).
    static void Reset();
    /// Number of shared copies kept.
    static std::size_t CachedCount();
    /// True when `path` is kept as a `type`.
    static bool IsCached(std::string_view path, const AssetType& type);

    /// Runs pending asynchronous loads (a few per frame); the frame loop calls it.
    /// Loads queued while it runs wait for the next call.
    static void Update();
    /// Number of asynchronous loads not finished yet.
    static std::size_t PendingCount();

private:
    using Loader = AssetLoadFunction;
    static std::shared_ptr<void> LoadErased(std::string_view path, std::type_index type,
                                            std::string_view kind, const std::vector<std::string>& extensions,
                                            const Loader& loader);
    static void QueueErased(std::string_view path, std::function<void()> job);
};

template <LoadableAsset T>
const AssetType& AssetType::Of() {
    static const AssetType type{
        typeid(T), typeid(T), T::kAssetKind, T::AssetExtensions(),
        [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<void> {
            return T::LoadAsset(file, error);
        }};
    return type;
}

template <LoadableAsset T>
std::shared_ptr<T> Assets::Load(std::string_view path) {
    const AssetType& type = AssetType::Of<T>();
    return std::static_pointer_cast<T>(LoadErased(path, type.key, type.kind, type.extensions, type.load));
}

template <LoadableAsset T>
std::shared_ptr<T> Assets::TryLoad(std::string_view path, std::string& error) {
    return std::static_pointer_cast<T>(TryLoad(path, AssetType::Of<T>(), error));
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

/// An asset slot that can load its own asset: the template loader fills such slots when it
/// reads them, so a broken asset path fails the template instead of the first use.
class LoadableAssetSlot : public AssetSlot {
public:
    /// Loads the asset of `path` (an empty path means none); false with the reason in `error`.
    virtual bool LoadPath(std::string& error) = 0;
};

/// A field naming an asset of type T by path; the template loader fills `asset`.
template <LoadableAsset T>
class AssetRef : public LoadableAssetSlot {
public:
    std::string_view AssetKind() const override { return T::kAssetKind; }
    /// Loads the asset of `path` if not loaded yet; null when the path is empty or it fails.
    T* Get() {
        if (!asset && !path.empty()) {
            asset = Assets::Load<T>(path);
        }
        return asset.get();
    }
    bool LoadPath(std::string& error) override {
        asset.reset();
        if (path.empty()) {
            return true;
        }
        asset = Assets::TryLoad<T>(path, error);
        return asset != nullptr;
    }
    std::shared_ptr<T> asset;
};

} // namespace engine
