/*
 * Tests how game paths become files, how the assets folder is found, and how loaded assets are
 * cached, released and delivered later. The asset state is global to the program, so tests that
 * load through it open with an AssetRoot, which resets that state and points it at a temporary
 * folder. Synchronous loads finish within the call, while asynchronous ones wait in a queue until
 * Assets::Update runs their callbacks. Failures are checked through the returned null, the error
 * text and the log lines that LogLines records.
 */
#include "engine/assets/Assets.h"

#include "AssetTestSupport.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/TextAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using assets_test::AssetRoot;
using assets_test::CountedText;
using assets_test::LogLines;
using assets_test::TempDir;
using engine::Assets;
using engine::LogLevel;
using engine::TextAsset;
namespace fs = std::filesystem;

namespace {

// ---- Paths -----------------------------------------------------------------------------------

struct PathCase {
    std::string path;
    // Tried in this order, so the same path can give a different file when the list is reversed.
    std::vector<std::string> extensions;
    std::optional<std::string> file; // relative to the root; nullopt: refused or missing
    std::string reason;              // part of the error when refused
};

// Each row resolves one path against the same folder tree. Accepted rows name the exact file
// expected, and refused rows name a piece of the error, so a path turned down for the wrong reason
// also fails.
TEST(AssetPaths, MapGamePathsToFilesAndRefuseHostileOnes) {
    AssetRoot root;
    root.Write("Player/Player0.json", "{}");
    root.Write("PlayerGhost/Player255.json", "{}");
    root.Write("AllMaps/Endless/Map0/Map3.json", "{}");
    root.Write("UI/UI_Hall.json", "{}");
    root.Write("Assets/Zandor/Resources/Sound/a10Button.wav", "RIFF");
    root.Write("Assets/Zandor/Resources/Sound/a10Button.ogg", "OggS");
    root.Write("Assets/Zandor/Resources/Texture/Country/3.png", "png");
    root.Write("Notes/readme.txt", "t");
    root.Write("Notes/readme.json", "{}");
    root.Write("Level1.5.json", "{}");
    TempDir outside;
    outside.Write("secret.json", "{}");
    // Has a harmless-looking path with no '..' in it, yet leads out of the root, so the text of
    // the path is not enough to refuse it. Cleaning up removes the link itself and does not follow
    // it.
    fs::create_directory_symlink(outside.path(), root.path() / "Escape");
    fs::create_directory_symlink(root.path() / "UI", root.path() / "Screens");

    const std::vector<std::string> json{".json"};
    const std::vector<std::string> audio{".wav", ".ogg"};
    // Some rows are built to reach one particular rule. The NUL row passes its length of 20, since
    // a plain literal would end at the NUL. The row of 300 characters plus "/b" is 302 long, under
    // the 512 limit for a path, so the 255 limit for one part must catch it. In "Level1.5" the
    // ".5" is not a listed extension, so ".json" is still added.
    const std::vector<PathCase> cases = {
        {"Player/Player0", json, "Player/Player0.json", ""},
        {"PlayerGhost/Player255", json, "PlayerGhost/Player255.json", ""},
        {"AllMaps/Endless/Map0/Map3", json, "AllMaps/Endless/Map0/Map3.json", ""},
        {"UI/UI_Hall", json, "UI/UI_Hall.json", ""},
        {"UI/UI_Hall.json", json, "UI/UI_Hall.json", ""}, // an extension in the path is kept
        {"Assets/Zandor/Resources/Sound/a10Button", audio, "Assets/Zandor/Resources/Sound/a10Button.wav", ""},
        {"Assets/Zandor/Resources/Sound/a10Button",
         {".ogg", ".wav"},
         "Assets/Zandor/Resources/Sound/a10Button.ogg",
         ""},
        {"Assets/Zandor/Resources/Texture/Country/3.png",
         {".png"},
         "Assets/Zandor/Resources/Texture/Country/3.png",
         ""},
        {"Notes/readme", TextAsset::AssetExtensions(), "Notes/readme.txt", ""}, // first listed extension wins
        {"Level1.5", json, "Level1.5.json", ""},                                // a dot in a name
        {"Screens/UI_Hall", json, "Screens/UI_Hall.json", ""},                  // a link that stays inside
        {"Player/Player9", json, std::nullopt, "no file"},
        {"UI", json, std::nullopt, "no file"}, // a folder is not a file
        {"", json, std::nullopt, "empty"},
        {"/etc/passwd", json, std::nullopt, "absolute"},
        {"../secret", json, std::nullopt, "'..'"},
        {"Player/../../secret", json, std::nullopt, "'..'"},
        {"./Player/Player0", json, std::nullopt, "'.'"},
        {"Player\\Player0", json, std::nullopt, "backslash"},
        {std::string("Player/Player0\0.json", 20), json, std::nullopt, "NUL"},
        {"C:/Windows/win", json, std::nullopt, "':'"},
        {"Player//Player0", json, std::nullopt, "empty part"},
        {"Player/", json, std::nullopt, "empty part"},
        {"Player/\x01Player0", json, std::nullopt, "control character"},
        {std::string(600, 'a'), json, std::nullopt, "longer than 512"},
        {std::string(300, 'a') + "/b", json, std::nullopt, "longer than 255"},
        {"Escape/secret", json, std::nullopt, "outside the assets folder"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE("path \"" + c.path.substr(0, 40) + "\"");
        std::string error;
        auto file = Assets::Resolve(c.path, c.extensions, error);
        if (c.file) {
            ASSERT_TRUE(file.has_value()) << error;
            // The result keeps the path as it was asked for: "Screens/UI_Hall" gives a file under
            // Screens, not under the UI folder that the link points to.
            EXPECT_EQ(*file, root.path() / *c.file);
        } else {
            EXPECT_FALSE(file.has_value());
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

// With the Any type there is no extension list, so the folder is matched by file name without
// extension. A file that has no extension matches by its whole name.
TEST(AssetPaths, AnyTypeFindsAFileOfAnyExtensionByName) {
    AssetRoot root;
    root.Write("Sound/a10Button.wav", "wav");
    root.Write("Sound/a10Button.ogg", "ogg");
    root.Write("Sound/a10Buttons.mp3", "other");
    root.Write("Data/raw", "plain");
    std::string error;
    auto sound = Assets::TryLoad("Sound/a10Button", engine::AssetType::Any(), error);
    ASSERT_NE(sound, nullptr) << error;
    // The wav file was written first, so the order of creation does not decide; "a10Button.ogg"
    // sorts before "a10Button.wav". The cast is unchecked and relies on Any loading these files as
    // TextAsset.
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(sound)->text(), "ogg"); // first by name
    auto raw = Assets::TryLoad("Data/raw", engine::AssetType::Any(), error);
    ASSERT_NE(raw, nullptr) << error;
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(raw)->text(), "plain");
    // "a10" begins the names of three files here but is the full name of none, so a prefix must
    // not match.
    EXPECT_EQ(Assets::TryLoad("Sound/a10", engine::AssetType::Any(), error), nullptr);
}

// ---- Root discovery -----------------------------------------------------------------------------

/// Sets or clears HALVEX_ASSETS for one test and restores it after.
class AssetsEnv {
public:
    // A null value clears the variable for the test. The old value is copied at once, because the
    // pointer from getenv may no longer be valid after setenv.
    explicit AssetsEnv(const char* value) {
        if (const char* old = std::getenv("HALVEX_ASSETS")) {
            m_old = old;
        }
        value ? ::setenv("HALVEX_ASSETS", value, 1) : ::unsetenv("HALVEX_ASSETS");
    }
    ~AssetsEnv() { m_old ? ::setenv("HALVEX_ASSETS", m_old->c_str(), 1) : ::unsetenv("HALVEX_ASSETS"); }

private:
    // Empty when the variable was not set before, so that the destructor unsets it again instead
    // of leaving an empty value.
    std::optional<std::string> m_old;
};

// Every candidate lives in its own temporary folder, so the returned path tells which rule won.
// The order is the environment variable, the installed copy, the source folder, then the folders
// above the executable.
TEST(AssetRootDiscovery, EnvironmentThenInstalledThenSourceFolderThenParentFolders) {
    TempDir tree;
    tree.Write("assets/UI/UI_Hall.json", "{}");
    // A build tree inside the source tree, with a CMake folder that is also called "assets".
    tree.Write("build/rel/tests/unit/engine/assets/CMakeFiles/x", "");
    // The nearest folder called "assets" is the one holding this executable,
    // build/rel/tests/unit/engine/assets. A search by name alone would stop there and miss the
    // real one at the top of the tree.
    fs::path exe = tree.Write("build/rel/tests/unit/engine/assets/test_engine_assets", "");
    // A build folder anywhere else: only the source folder it was made from knows the assets.
    TempDir elsewhere;
    fs::path outsideExe = elsewhere.Write("src/apps/halvex", "");
    TempDir install;
    install.Write("share/halvex/assets/UI/UI_Hall.json", "{}");
    fs::path installedExe = install.Write("bin/halvex", "");
    TempDir source;
    source.Write("assets/UI/UI_Hall.json", "{}");
    const fs::path sourceAssets = source.path() / "assets";
    TempDir override;

    {
        AssetsEnv env(nullptr);
        EXPECT_EQ(Assets::FindRoot(outsideExe, sourceAssets), sourceAssets);
        // An empty path is the answer when nothing is found. The next check gets the same answer
        // for a source folder that does not exist.
        EXPECT_EQ(Assets::FindRoot(outsideExe, {}), fs::path());
        EXPECT_EQ(Assets::FindRoot(outsideExe, source.path() / "gone"), fs::path());
        // Installed copies win over the checkout they were built from.
        EXPECT_EQ(Assets::FindRoot(installedExe, sourceAssets), install.path() / "share/halvex/assets");
        // A checkout moved after its build: found above the executable, past the CMake folder.
        EXPECT_EQ(Assets::FindRoot(exe, {}), tree.path() / "assets");
        // Both the source folder and a parent folder would do here, and the source folder wins.
        EXPECT_EQ(Assets::FindRoot(exe, sourceAssets), sourceAssets);
    }
    {
        AssetsEnv env(override.path().c_str());
        // The override folder is empty and still beats the installed copy and the source folder.
        EXPECT_EQ(Assets::FindRoot(installedExe, sourceAssets), override.path());
    }
    {
        LogLines log;
        // Naming a missing folder must not end the search: it falls through to the source folder
        // and leaves one warning that names the variable.
        AssetsEnv env((tree.path() / "missing").c_str());
        EXPECT_EQ(Assets::FindRoot(outsideExe, sourceAssets), sourceAssets);
        ASSERT_EQ(log.At(LogLevel::Warning).size(), 1u);
        EXPECT_NE(log.At(LogLevel::Warning)[0].find("HALVEX_ASSETS"), std::string::npos);
    }
}

TEST(AssetRootDiscovery, BuiltProgramsKnowTheirCheckout) {
    AssetsEnv env(nullptr);
    TempDir elsewhere;
    // The test program itself was built from this checkout: from any folder it finds its assets.
    const fs::path root = Assets::FindRoot(elsewhere.Write("bin-elsewhere/program", ""));
    // Stops the test here, since an empty root would turn the next check into a lookup of "Scenes"
    // in the working directory.
    ASSERT_FALSE(root.empty());
    EXPECT_TRUE(fs::exists(root / "Scenes"));
}

// ---- Cache -----------------------------------------------------------------------------------

TEST(AssetCache, SharesOneCopyPerPathAndTypeUntilReleased) {
    AssetRoot root;
    root.Write("Notes/a.txt", "alpha");
    root.Write("Notes/b.json", "{\"k\": 1}");
    // The counter is static and shared by the whole test program, so it starts from zero here.
    CountedText::reads = 0;

    auto a1 = Assets::Load<CountedText>("Notes/a");
    auto a2 = Assets::Load<CountedText>("Notes/a");
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(CountedText::reads, 1);
    EXPECT_EQ(a1->text, "alpha");

    // The same file as another type is another asset.
    auto text = Assets::Load<TextAsset>("Notes/b");
    auto json = Assets::Load<engine::JsonAsset>("Notes/b");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->value()["k"], 1);
    // The key is path plus type: Notes/a as CountedText, and Notes/b once as TextAsset and once as
    // JsonAsset.
    EXPECT_EQ(Assets::CachedCount(), 3u);

    // Release forgets the shared copy; the holder keeps its own.
    Assets::Release("Notes/a");
    EXPECT_EQ(a1->text, "alpha");
    auto a3 = Assets::Load<CountedText>("Notes/a");
    // a1 is still held, so its address cannot have been reused and a different pointer proves a
    // new object.
    EXPECT_NE(a3, a1);
    EXPECT_EQ(CountedText::reads, 2);

    // ReleaseUnused keeps what is held.
    a1.reset();
    // After these resets a3 and json still hold their assets, and the TextAsset of Notes/b is the
    // one cached entry without a holder.
    a2.reset();
    text.reset();
    Assets::ReleaseUnused();
    EXPECT_TRUE(Assets::IsCached("Notes/a", engine::AssetType::Of<CountedText>()));
    EXPECT_TRUE(Assets::IsCached("Notes/b", engine::AssetType::Of<engine::JsonAsset>()));
    EXPECT_FALSE(Assets::IsCached("Notes/b", engine::AssetType::Of<TextAsset>()));
    a3.reset();
    json.reset();
    Assets::ReleaseUnused();
    EXPECT_EQ(Assets::CachedCount(), 0u);
}

// Three kinds of failure, a missing file, bad content and a refused path, each return null and log
// one error. None may leave a cache entry behind.
TEST(AssetCache, FailuresAreLoggedWithPathAndReasonAndNotCached) {
    AssetRoot root;
    root.Write("Bad/broken.json", "{ nope");
    LogLines log;
    EXPECT_EQ(Assets::Load<TextAsset>("Missing/file"), nullptr);
    EXPECT_EQ(Assets::Load<engine::JsonAsset>("Bad/broken"), nullptr);
    EXPECT_EQ(Assets::Load<TextAsset>("../etc/passwd"), nullptr);
    auto errors = log.At(LogLevel::Error);
    // Must hold before the entries are indexed; they are in the order of the loads above.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("\"Missing/file\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("no file"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("broken.json"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("malformed JSON"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("'..'"), std::string::npos) << errors[2];
    EXPECT_EQ(Assets::CachedCount(), 0u);
}

TEST(AssetCache, TextAssetRefusesFilesOverItsLimit) {
    TempDir dir;
    auto file = dir.Write("big.bytes", std::string(1000, 'x'));
    std::string out, error;
    // The limit is inclusive: a file of 1000 bytes is refused at 999 and read whole at 1000.
    EXPECT_FALSE(TextAsset::ReadFile(file, 999, out, error));
    EXPECT_NE(error.find("more than the limit"), std::string::npos) << error;
    EXPECT_TRUE(TextAsset::ReadFile(file, 1000, out, error));
    EXPECT_EQ(out.size(), 1000u);
}

// ---- Asynchronous loads ----------------------------------------------------------------------

TEST(AssetAsync, CompletesInLaterUpdatesInOrderAFewPerUpdate) {
    AssetRoot root;
    for (int i = 0; i < 6; ++i) {
        root.Write("Text/t" + std::to_string(i) + ".txt", std::to_string(i));
    }
    LogLines log;
    // The callbacks keep a reference to this list, so the queue has to be drained before the test
    // returns. The two updates below do that.
    std::vector<std::string> done;
    for (int i = 0; i < 6; ++i) {
        Assets::LoadAsync<TextAsset>("Text/t" + std::to_string(i), [&done](std::shared_ptr<TextAsset> t) {
            done.push_back(t ? t->text() : "null");
        });
    }
    Assets::LoadAsync<TextAsset>(
        "Text/missing", [&done](std::shared_ptr<TextAsset> t) { done.push_back(t ? t->text() : "null"); });
    EXPECT_TRUE(done.empty()); // never during the call
    EXPECT_EQ(Assets::PendingCount(), 7u);

    Assets::Update();
    // One update completes four of the seven queued loads, in the order they were queued.
    EXPECT_EQ(done, (std::vector<std::string>{"0", "1", "2", "3"}));
    Assets::Update();
    // The remaining three fit in the second update. The missing file keeps its place in the queue
    // and reaches its callback as null.
    EXPECT_EQ(done, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "null"}));
    EXPECT_EQ(Assets::PendingCount(), 0u);
    ASSERT_EQ(log.At(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.At(LogLevel::Error)[0].find("Text/missing"), std::string::npos);
}

TEST(AssetAsync, LoadsQueuedFromACallbackWaitForTheNextUpdate) {
    AssetRoot root;
    root.Write("a.txt", "a");
    root.Write("b.txt", "b");
    std::vector<std::string> done;
    // The callback tries to re-enter Update and then queues another load, both while the outer
    // Update is still running.
    Assets::LoadAsync<TextAsset>("a", [&](std::shared_ptr<TextAsset> t) {
        done.push_back(t->text());
        Assets::Update(); // nested: ignored
        Assets::LoadAsync<TextAsset>("b", [&](std::shared_ptr<TextAsset> u) { done.push_back(u->text()); });
    });
    Assets::Update();
    // One load ran although an update has room for four, so "b" was held back because it was
    // queued during the update, not because of the limit.
    EXPECT_EQ(done, std::vector<std::string>{"a"});
    EXPECT_EQ(Assets::PendingCount(), 1u);
    Assets::Update();
    EXPECT_EQ(done, (std::vector<std::string>{"a", "b"}));
}

// ---- Asset loader facade ----------------------------------------------------------------------

TEST(AssetLoaderFacade, HandlesLoadUnloadAndDropCancelledLoads) {
    AssetRoot root;
    root.Write("Notes/a.txt", "alpha");
    root.Write("Notes/b.txt", "beta");
    engine::AssetLoader loader;
    const auto& type = engine::AssetType::Of<TextAsset>();

    auto now = loader.Load<TextAsset>("Notes/a");
    EXPECT_TRUE(now->IsDone());
    ASSERT_NE(now->Asset().Get<TextAsset>(), nullptr);
    EXPECT_EQ(now->Asset().Get<TextAsset>()->text(), "alpha");
    // Asking a handle for a type it was not loaded as gives null, not a wrongly cast object.
    EXPECT_EQ(now->Asset().Get<CountedText>(), nullptr); // another type

    // Shared by both callbacks below, so a count of 1 after the update shows that the cancelled
    // one did not run.
    int calls = 0;
    auto later = loader.LoadAsync("Notes/a", type, [&](engine::AssetHandle& h) {
        ++calls;
        EXPECT_TRUE(h.IsDone());
    });
    auto cancelled = loader.LoadAsync("Notes/b", type, [&](engine::AssetHandle&) { ++calls; });
    // Notes/a is already cached through the first handle, and the asynchronous load still does not
    // finish within the call.
    EXPECT_FALSE(later->IsDone());
    // Unloading a handle that is still pending cancels it. The handle then ends up done but
    // without an asset, and Notes/b does not enter the cache.
    loader.Unload(cancelled);
    Assets::Update();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ(later->Asset().object(), now->Asset().object()); // shared copy
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_FALSE(cancelled->Asset());
    EXPECT_FALSE(Assets::IsCached("Notes/b", type));

    // The shared copy goes with the last handle.
    loader.Unload(now);
    // Two handles share this entry, so unloading the first leaves it cached and unloading the
    // second removes it.
    EXPECT_TRUE(Assets::IsCached("Notes/a", type));
    loader.Unload(later);
    EXPECT_FALSE(Assets::IsCached("Notes/a", type));

    LogLines log;
    // A failed load still returns a handle, which is done, holds no asset and carries the reason.
    // Callers can therefore not take IsDone as a sign of success.
    auto missing = loader.Load<TextAsset>("Notes/none");
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Asset());
    EXPECT_NE(missing->Error().find("no file"), std::string::npos);
    EXPECT_EQ(log.At(LogLevel::Error).size(), 1u);
}

} // namespace
