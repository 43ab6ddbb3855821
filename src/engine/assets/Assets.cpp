/*
 * Turns an asset path into a file under one root folder and keeps the loaded object in a cache
 * keyed by path and type. A load checks the path text, looks in the cache, finds the file and runs
 * the type's loader, which may load further assets in turn; a success is cached, a failure is not.
 * Asynchronous loads are queued jobs that take the same steps inside Update, so they wait until it
 * is called. Root folder, cache, queue and the stack of running loads share one static state
 * without a lock, so calls belong on one thread.
 */
#include "engine/assets/Assets.h"

#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace engine {

namespace {

/// Nested loads (a template naming a template naming ...) deeper than this are refused.
constexpr std::size_t kMaxNesting = 16;
/// Entries looked at when searching a folder for a file of any extension.
constexpr std::size_t kMaxFolderScan = 100000;

/// The installed assets seen from the installed programs' folder (bin/ -> share/halvex/assets).
#ifdef HALVEX_INSTALLED_ASSETS
constexpr const char* kInstalledAssets = HALVEX_INSTALLED_ASSETS;
#else
constexpr const char* kInstalledAssets = "../share/halvex/assets";
#endif

// The path is kept as the caller wrote it, so "a" and "a.png" are two entries even when both lead
// to the same file. The type is part of the key because one file can be loaded as different types.
struct Key {
    std::string path;
    std::type_index type;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        return std::hash<std::string>()(k.path) * 31 + k.type.hash_code();
    }
};

struct Job {
    std::string path;
    std::function<void()> run;
};

// The root counts as known even when the search found nothing. The loading vector is a stack: the
// outermost load comes first and the innermost last.
struct State {
    fs::path root;
    fs::path canonicalRoot;
    bool rootKnown = false;
    std::unordered_map<Key, std::shared_ptr<void>, KeyHash> cache;
    std::deque<Job> pending;
    std::vector<Key> loading;
    bool updating = false;
};

// Built on first use, so code that runs during static initialisation can already call it.
State& S() {
    static State state;
    return state;
}

// The error_code overloads keep the file checks here from throwing on a file system error; an
// unreadable path simply counts as a "no".
bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool IsDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

/// An "assets" folder that is not a CMake build folder of the same name.
bool IsAssetFolder(const fs::path& p) {
    return IsDirectory(p) && !Exists(p / "CMakeFiles") && !Exists(p / "cmake_install.cmake");
}

// canonical needs the path to exist. For one that doesn't, the fallback is the absolute path with
// "." and ".." folded as text, and the input itself if even that fails.
fs::path CanonicalOrAbsolute(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    if (!ec) {
        return c;
    }
    c = fs::absolute(p, ec);
    return ec ? p : c.lexically_normal();
}

// Compares whole path parts, not characters: "/g/assets2/x" is not inside "/g/assets". Links and
// ".." are not resolved here, so both paths should come from CanonicalOrAbsolute.
bool IsInside(const fs::path& file, const fs::path& root) {
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return r == root.end();
}

void SetRootState(fs::path root) {
    State& s = S();
    s.rootKnown = true;
    if (root.empty()) {
        s.root.clear();
        s.canonicalRoot.clear();
    } else {
        s.canonicalRoot = CanonicalOrAbsolute(root);
        s.root = s.canonicalRoot;
    }
    // A new root makes the cached objects stale, since the same path may now mean another file.
    // They are destroyed when `old` goes out of scope, after the map is already empty, so a
    // destructor that reaches the cache finds it in a valid state. Objects held elsewhere live on.
    auto old = std::move(s.cache);
    s.cache.clear();
}

std::string ExtensionList(const std::vector<std::string>& extensions) {
    std::string out;
    for (const auto& e : extensions) {
        out += out.empty() ? e : ", " + e;
    }
    return out;
}

/// The first file (by name) in the folder of `base` whose name without extension is base's name.
std::optional<fs::path> FindAnyExtension(const fs::path& base) {
    std::error_code ec;
    fs::directory_iterator it(base.parent_path(), ec);
    if (ec) {
        return std::nullopt;
    }
    std::optional<fs::path> best;
    const fs::path stem = base.filename();
    std::size_t seen = 0;
    // Directory order is unspecified, so the scan goes on after a match and keeps the smallest
    // name: with icon.png and icon.jpg the result is icon.jpg whatever order they are listed in.
    for (; it != fs::directory_iterator() && seen < kMaxFolderScan; it.increment(ec), ++seen) {
        if (ec) {
            break;
        }
        const fs::path& p = it->path();
        // stem drops the last extension alone: "a.b.png" answers to "a.b", not to "a".
        if (p.stem() == stem && p.has_extension() && IsRegularFile(p)) {
            if (!best || p.filename() < best->filename()) {
                best = p;
            }
        }
    }
    return best;
}

// The one path behind the synchronous and queued loads. On failure it returns null with the reason
// in `error` and leaves the logging to its callers.
std::shared_ptr<void> LoadImpl(std::string_view path, std::type_index type, std::string_view kind,
                               const std::vector<std::string>& extensions, const AssetLoadFunction& loader,
                               std::string& error) {
    if (!Assets::ValidatePath(path, error)) {
        return nullptr;
    }
    State& s = S();
    Key key{std::string(path), type};
    if (auto it = s.cache.find(key); it != s.cache.end()) {
        return it->second;
    }
    // The cache can't catch a cycle, because an asset is stored after its loader returns. A
    // template that names itself finds its own key on the stack here. The same path under another
    // type is a different key and no cycle.
    if (std::find(s.loading.begin(), s.loading.end(), key) != s.loading.end()) {
        error = "it refers to itself through its own assets (a cycle)";
        return nullptr;
    }
    // With 16 loads already running, one more nested load is refused before its file is looked up.
    if (s.loading.size() >= kMaxNesting) {
        error = "assets refer to assets more than " + std::to_string(kMaxNesting) + " levels deep";
        return nullptr;
    }
    auto file = Assets::Resolve(path, extensions, error);
    if (!file) {
        return nullptr;
    }
    if (!loader) {
        error = "no loader for " + std::string(kind);
        return nullptr;
    }
    // The key must be on the stack while the loader runs, because nested loads check it, and must
    // come off whether or not the loader succeeds.
    s.loading.push_back(key);
    std::string loadError;
    std::shared_ptr<void> object = loader(*file, loadError);
    S().loading.pop_back();
    if (!object) {
        error = loadError.empty() ? file->string() + ": could not be read" : loadError;
        return nullptr;
    }
    // Stored on success only, so a failed path is tried again at the next request.
    S().cache[std::move(key)] = object;
    return object;
}

void LogLoadError(std::string_view kind, std::string_view path, const std::string& error) {
    Log::Error("cannot load " + std::string(kind) + " \"" + std::string(path) + "\": " + error);
}

} // namespace

// AnyKey is a type of its own, so these entries stay apart in the cache from those loaded under
// another key. The empty extension list makes Resolve accept any extension.
const AssetType& AssetType::Any() {
    struct AnyKey {};
    static const AssetType type{typeid(AnyKey),
                                typeid(TextAsset),
                                "Asset",
                                {},
                                [](const fs::path& file, std::string& error) -> std::shared_ptr<void> {
                                    return TextAsset::LoadAsset(file, error);
                                }};
    return type;
}

fs::path Assets::FindRoot(const fs::path& executable) {
#ifdef HALVEX_SOURCE_ASSETS
    return FindRoot(executable, HALVEX_SOURCE_ASSETS);
#else
    return FindRoot(executable, {});
#endif
}

fs::path Assets::FindRoot(const fs::path& executable, const fs::path& sourceAssets) {
    // The environment variable wins over the other places, and an empty value counts as unset. The
    // folder need only exist; the CMake check is not applied to it.
    if (const char* env = std::getenv("HALVEX_ASSETS"); env && *env) {
        fs::path p(env);
        if (IsDirectory(p)) {
            return CanonicalOrAbsolute(p);
        }
        Log::Warning("HALVEX_ASSETS=" + p.string() + " is not a folder; looking for the assets elsewhere");
    }
    fs::path exe = executable;
    std::error_code ec;
    if (exe.empty()) {
        exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) {
            // The file name is just a placeholder: parent_path strips it below, which leaves the
            // current folder as the start of the search.
            exe = fs::current_path(ec) / "halvex";
        }
    }
    const fs::path dir = CanonicalOrAbsolute(exe).parent_path();
    // Installed: found from the executable, so any prefix (and a moved one) works.
    if (fs::path installed = dir / kInstalledAssets; IsAssetFolder(installed)) {
        // Folds the "..": with the default setting, a program in /usr/bin gives
        // /usr/share/halvex/assets.
        return CanonicalOrAbsolute(installed);
    }
    // Built: the checkout the build was made from, wherever the build folder is.
    if (!sourceAssets.empty() && IsAssetFolder(sourceAssets)) {
        return CanonicalOrAbsolute(sourceAssets);
    }
    // A folder carried along with the program, or a checkout moved since it was built.
    for (fs::path d = dir; !d.empty(); d = d.parent_path()) {
        if (IsAssetFolder(d / "assets")) {
            return d / "assets";
        }
        // The parent of the root folder is the root folder itself, so without this break the loop
        // would not end.
        if (d == d.root_path() || d.parent_path() == d) {
            break;
        }
    }
    return {};
}

// An empty root is accepted and turns the automatic search off, so later lookups fail until
// another root is set.
void Assets::SetRoot(fs::path root) {
    SetRootState(std::move(root));
}

const fs::path& Assets::Root() {
    State& s = S();
    // SetRootState marks the root as known even if it is empty, so a failed search is made and
    // logged once, not at each load.
    if (!s.rootKnown) {
        SetRootState(FindRoot({}));
        if (s.root.empty()) {
            Log::Error("no assets folder found (set HALVEX_ASSETS)");
        }
    }
    return s.root;
}

// Looks at the text alone and never touches the disk.
bool Assets::ValidatePath(std::string_view path, std::string& error) {
    // The quoted path is cut to 80 bytes and its control characters become '?', which keeps the
    // message short and on one line.
    auto refuse = [&](std::string why) {
        std::string shown(path.substr(0, 80));
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20) {
                c = '?';
            }
        }
        error = "refused path \"" + shown + (path.size() > 80 ? "..." : "") + "\": " + why;
        return false;
    };
    if (path.empty()) {
        return refuse("it is empty");
    }
    if (path.size() > kMaxPathLength) {
        return refuse("longer than " + std::to_string(kMaxPathLength) + " bytes");
    }
    if (path.front() == '/') {
        return refuse("absolute paths are not asset paths");
    }
    for (char c : path) {
        if (c == '\0') {
            return refuse("it contains a NUL byte");
        }
        if (c == '\\') {
            return refuse("it contains a backslash (use '/')");
        }
        if (c == ':') {
            return refuse("it contains ':' (drive or stream names are not asset paths)");
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return refuse("it contains a control character");
        }
    }
    std::size_t start = 0;
    // The "<=" is what catches a '/' at the end: for "a/" the second round starts at 2, the size,
    // and finds an empty part. For "a" the start is also 2, but the size is 1 and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view part = path.substr(start, end - start);
        if (part.empty()) {
            return refuse("it has an empty part ('//' or a '/' at the end)");
        }
        if (part == "." || part == "..") {
            return refuse("'.' and '..' are not allowed");
        }
        if (part.size() > kMaxPartLength) {
            return refuse("a part is longer than " + std::to_string(kMaxPartLength) + " bytes");
        }
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> Assets::Resolve(std::string_view path, const std::vector<std::string>& extensions) {
    std::string error;
    return Resolve(path, extensions, error);
}

std::optional<fs::path> Assets::Resolve(std::string_view path, const std::vector<std::string>& extensions,
                                        std::string& error) {
    if (!ValidatePath(path, error)) {
        return std::nullopt;
    }
    const fs::path& root = Root();
    if (root.empty()) {
        error = "no assets folder (set HALVEX_ASSETS)";
        return std::nullopt;
    }
    fs::path base = root / fs::path(std::string(path));
    std::optional<fs::path> found;
    if (extensions.empty()) {
        found = IsRegularFile(base) ? std::optional(base) : FindAnyExtension(base);
    } else {
        // An extension written in the path is kept as it stands.
        if (base.has_extension() && IsRegularFile(base)) {
            found = base;
        }
        // The order of the list is the priority: for "icon" with ".png" and ".jpg", icon.png wins
        // if both exist. The extension is appended to the whole name, so "a.b" is tried as
        // "a.b.png".
        for (std::size_t i = 0; !found && i < extensions.size(); ++i) {
            fs::path candidate = base;
            candidate += extensions[i];
            if (IsRegularFile(candidate)) {
                found = std::move(candidate);
            }
        }
    }
    if (!found) {
        error = "no file " + base.string() +
                (extensions.empty() ? " (any extension)" : " with " + ExtensionList(extensions));
        return std::nullopt;
    }
    // A symbolic link inside the folder must not lead out of it.
    fs::path real = CanonicalOrAbsolute(*found);
    // The check uses the resolved path, but the caller gets the path as found, with its links
    // intact.
    if (!IsInside(real, S().canonicalRoot)) {
        error = found->string() + " leads outside the assets folder";
        return std::nullopt;
    }
    return found;
}

// Leaves the error to the caller, unlike LoadErased, which logs it.
std::shared_ptr<void> Assets::TryLoad(std::string_view path, const AssetType& type, std::string& error) {
    return LoadImpl(path, type.key, type.kind, type.extensions, type.load, error);
}

std::shared_ptr<void> Assets::LoadErased(std::string_view path, std::type_index type, std::string_view kind,
                                         const std::vector<std::string>& extensions, const Loader& loader) {
    std::string error;
    auto object = LoadImpl(path, type, kind, extensions, loader, error);
    if (!object) {
        LogLoadError(kind, path, error);
    }
    return object;
}

void Assets::LoadAsync(std::string_view path, const AssetType& type,
                       std::function<void(std::shared_ptr<void>, const std::string&)> done) {
    // The job holds its own copies of path and type, as it runs after this call has returned. It
    // reads the cache only then, so even a cached asset arrives in a later Update.
    QueueErased(path, [p = std::string(path), type, done = std::move(done)] {
        std::string error;
        auto object = TryLoad(p, type, error);
        if (!object) {
            LogLoadError(type.kind, p, error);
        }
        if (done) {
            done(std::move(object), error);
        }
    });
}

void Assets::QueueErased(std::string_view path, std::function<void()> job) {
    S().pending.push_back({std::string(path), std::move(job)});
}

void Assets::Update() {
    State& s = S();
    // A job that calls Update itself gets nothing done here, so jobs don't run inside one another.
    if (s.updating) {
        return;
    }
    s.updating = true;
    // Only jobs queued before this call: a callback that queues more waits for the next frame.
    std::size_t n = std::min(kJobsPerUpdate, s.pending.size());
    // The queue is checked again each round because a job may call Reset and empty it. For the
    // same reason the job is moved out of the queue before it runs.
    for (std::size_t i = 0; i < n && !s.pending.empty(); ++i) {
        Job job = std::move(s.pending.front());
        s.pending.pop_front();
        if (job.run) {
            job.run();
        }
    }
    s.updating = false;
}

std::size_t Assets::PendingCount() {
    return S().pending.size();
}

// Drops the path under each type it was loaded as, even while others hold the object; they keep
// theirs, and the next load reads the file anew.
void Assets::Release(std::string_view path) {
    // Keeps the objects alive until erase_if is done, so that no asset's destructor can reach the
    // map while it is being changed.
    std::vector<std::shared_ptr<void>> dropped;
    std::erase_if(S().cache, [&](auto& entry) {
        if (entry.first.path != path) {
            return false;
        }
        dropped.push_back(std::move(entry.second));
        return true;
    });
}

void Assets::ReleaseUnused() {
    // Freeing one asset can free the last holder of another: repeat until nothing changes.
    for (bool changed = true; changed;) {
        std::vector<std::shared_ptr<void>> dropped;
        std::erase_if(S().cache, [&](auto& entry) {
            // A count of one means the cache is the last holder. If a template holds a picture,
            // the first pass drops the template, whose end lowers the picture's count from 2 to 1;
            // the second drops the picture and the third finds nothing.
            if (entry.second.use_count() != 1) {
                return false;
            }
            dropped.push_back(std::move(entry.second));
            return true;
        });
        changed = !dropped.empty();
    }
}

// Makes a single pass over one path, so assets that the dropped object held stay cached.
void Assets::ReleaseUnused(std::string_view path) {
    std::vector<std::shared_ptr<void>> dropped;
    std::erase_if(S().cache, [&](auto& entry) {
        if (entry.first.path != path || entry.second.use_count() != 1) {
            return false;
        }
        dropped.push_back(std::move(entry.second));
        return true;
    });
}

// Queued jobs are thrown away without running, so their callbacks are never called. The root
// folder stays as it is.
void Assets::Reset() {
    State& s = S();
    auto cache = std::move(s.cache);
    auto pending = std::move(s.pending);
    s.cache.clear();
    s.pending.clear();
}

std::size_t Assets::CachedCount() {
    return S().cache.size();
}

bool Assets::IsCached(std::string_view path, const AssetType& type) {
    return S().cache.contains(Key{std::string(path), type.key});
}

} // namespace engine
