/*
 * Exercises CacheCenter as a queue that loads one entry at a time: AddReadyCache fills it,
 * StartDown begins the first entry, and OnUpdate finishes the current entry once it is ready and
 * begins the next. Recorder entries and the cache's events write into one shared journal, so a
 * single list comparison checks the order between them. Asynchronous entries also need
 * engine::Assets::Update() before an OnUpdate can finish them. A failed load is stored as an entry
 * with an error text, and Clear empties the cache so that it can be filled again.
 */
#include "game/common/CacheCenter.h"

#include "LogCapture.h"
#include "game/common/CacheAsset.h"
#include "game/common/CacheAssetAsync.h"
#include "game/common/CacheWait.h"
#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Assets.h"
#include "engine/assets/TextAsset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using OrvelBasic::Common::CacheAsset;
using OrvelBasic::Common::CacheAssetAsync;
using OrvelBasic::Common::CacheBase;
using OrvelBasic::Common::CacheCenter;
using OrvelBasic::Common::CacheWait;

namespace {

/// Records its calls into a shared journal as "<key>.<call>".
class Recorder : public CacheBase {
public:
    // An empty error makes an entry that loads normally; another text makes OnLoad fail with it.
    Recorder(std::string key, std::vector<std::string>& journal, std::string error = "")
        : CacheBase(std::move(key)), m_journal(journal), m_failWith(std::move(error)) {}
    void OnLoad() override {
        m_journal.push_back(Key() + ".load");
        if (!m_failWith.empty()) {
            SetError(m_failWith);
        }
    }
    void OnUnload() override { m_journal.push_back(Key() + ".unload"); }

private:
    // Held by reference, so that recorders and the fixture's event handlers append to the same
    // list.
    std::vector<std::string>& m_journal;
    std::string m_failWith;
};

/// An assets folder with a few text files, the SYS channel open, and a cache whose events are
/// written into the journal.
class CacheCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = std::filesystem::temp_directory_path() / ("halvex-cache-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Text");
        std::ofstream(m_dir / "Text/a.txt") << "alpha";
        std::ofstream(m_dir / "Text/b.txt") << "beta";
        // Drops assets cached by an earlier test before the root changes, so that paths are read
        // from the new folder.
        engine::Assets::Reset();
        engine::Assets::SetRoot(m_dir);
        LogHelper::Init();
        cc.OnCacheDownOver() += [this](CacheBase* e) { journal.push_back("done " + e->Key()); };
        cc.OnDownOver() += [this] { journal.push_back("all done"); };
    }
    void TearDown() override {
        // The log switch is static and would otherwise stay on for later tests in the process.
        XDebug::SetLogActive(LogHelper::NOLOG);
        engine::Assets::Reset();
        engine::Assets::SetRoot({});
        std::filesystem::remove_all(m_dir);
    }

    // Hands over the journal and leaves it empty, so each comparison covers just what happened
    // since the one before.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    std::filesystem::path m_dir;
    engine::AssetLoader loader;
    CacheCenter cc;
    std::vector<std::string> journal;
    halvex_test::LogCapture log;
};

TEST_F(CacheCenterTest, LoadsEntriesOneAFrameAndAWaitHoldsTheQueue) {
    const auto& text = engine::AssetType::Of<engine::TextAsset>();
    cc.AddReadyCache(std::make_shared<CacheAsset>("a", "Text/a", text, &loader));
    cc.AddReadyCache(std::make_shared<CacheWait>("wait", 3));
    cc.AddReadyCache(std::make_shared<CacheAssetAsync>("b", "Text/b", text, &loader));
    cc.AddReadyCache(std::make_shared<Recorder>("r", journal));
    cc.StartDown();
    EXPECT_TRUE(cc.HaveData());
    EXPECT_EQ(cc.Get("a"), nullptr); // loaded, but finished only by the per-frame step

    // This update finishes "a" and makes the wait current in the same step.
    cc.OnUpdate();
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"done a"});
    ASSERT_NE(cc.Get("a"), nullptr);
    EXPECT_EQ(cc.Get("a")->asset.Get<engine::TextAsset>()->text(), "alpha");

    // The wait is current now: two updates pass, the third finishes it and starts "b".
    cc.OnUpdate();
    cc.OnUpdate();
    EXPECT_TRUE(TakeJournal().empty());
    cc.OnUpdate();
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"done wait"});

    // "b" loads asynchronously: not done until the assets ran their jobs.
    auto* b = dynamic_cast<CacheAssetAsync*>(cc.Get("b"));
    // Get returns null for an entry that is still loading, and dynamic_cast passes the null on.
    EXPECT_EQ(b, nullptr);
    cc.OnUpdate();
    EXPECT_TRUE(TakeJournal().empty());
    engine::Assets::Update();
    cc.OnUpdate();
    // The update that finishes "b" also starts "r", which is why "r.load" follows "done b" without
    // another frame.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"done b", "r.load"}));
    b = dynamic_cast<CacheAssetAsync*>(cc.Get("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->State(), 2);
    EXPECT_EQ(b->asset.Get<engine::TextAsset>()->text(), "beta");

    cc.OnUpdate();
    // "all done" is raised in the same update as the last entry's own event, after it.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"done r", "all done"}));
    cc.OnUpdate(); // nothing current any more
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(CacheCenterTest, AMissingResourceIsStoredWithNoAssetAndTheQueueGoesOn) {
    cc.AddReadyCache(std::make_shared<CacheAsset>("gone", "Text/none", &loader)); // most general type
    cc.AddReadyCache(std::make_shared<CacheAssetAsync>("gone2", "Text/none2", &loader));
    cc.AddReadyCache(std::make_shared<CacheAsset>("a", "Text/a", &loader));
    cc.StartDown();
    // The first update finishes "gone" and starts "gone2". That one loads asynchronously, so the
    // assets have to run before the second update can finish it and start "a"; the third finishes
    // "a".
    cc.OnUpdate();
    engine::Assets::Update();
    cc.OnUpdate();
    cc.OnUpdate();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"done gone", "done gone2", "done a", "all done"}));
    ASSERT_NE(cc.Get("gone"), nullptr);
    // A failed entry can still be found by its key, so a result from Get that is not null does not
    // mean there is an asset; Error() or asset tells.
    EXPECT_EQ(cc.Get("gone")->Error(), "no asset");
    EXPECT_EQ(cc.Get("gone2")->Error(), "no asset");
    EXPECT_FALSE(cc.Get("gone")->asset);
    // The most general type gives the raw file.
    EXPECT_EQ(cc.Get("a")->asset.Get<engine::TextAsset>()->text(), "alpha");
    auto texts = log.TakeTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "[sys]no asset:gone"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "[sys]no asset:gone2"), texts.end());
}

TEST_F(CacheCenterTest, StartingTwiceLogsAndDoesNotRestart) {
    cc.AddReadyCache(std::make_shared<Recorder>("r", journal));
    cc.StartDown();
    // Discards what has been logged so far, so that the comparison sees the second StartDown
    // alone. The journal's single "r.load" shows that the entry was not loaded again.
    log.TakeTexts();
    cc.StartDown();
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"[sys]CacheCenter Have Data"});
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"r.load"});
}

TEST_F(CacheCenterTest, ALaterEntryWithTheSameKeyReplacesTheEarlierOne) {
    auto first = std::make_shared<Recorder>("k", journal);
    auto second = std::make_shared<Recorder>("k", journal);
    cc.AddReadyCache(first);
    cc.AddReadyCache(second);
    cc.StartDown();
    // Finishes the first "k" and starts the second. When the next update stores the second, the
    // key is already taken, so it logs a line and replaces the entry.
    cc.OnUpdate();
    log.TakeTexts();
    cc.OnUpdate();
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"[sys]CacheCenter Have Data:k"});
    EXPECT_EQ(cc.Get("k"), second.get());
}

TEST_F(CacheCenterTest, ClearUnloadsEntriesWithoutErrorsAndForgetsTheOneLoading) {
    cc.AddReadyCache(std::make_shared<Recorder>("ok", journal));
    cc.AddReadyCache(std::make_shared<Recorder>("bad", journal, "broken"));
    cc.AddReadyCache(std::make_shared<Recorder>("later", journal));
    cc.AddReadyCache(std::make_shared<CacheAssetAsync>("async", "Text/a", &loader));
    cc.StartDown();
    cc.OnUpdate();
    cc.OnUpdate();
    cc.OnUpdate(); // "async" is loading now
    TakeJournal();
    bool over = false;
    // The callback has run by the time Clear returns, so over can be checked without another
    // update.
    cc.Clear([&] { over = true; });
    EXPECT_TRUE(over);
    // Every listed entry without an error is unloaded, started or not, in order.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"ok.unload", "later.unload"}));
    EXPECT_FALSE(cc.HaveData());
    EXPECT_EQ(cc.Get("ok"), nullptr);
    // The load that was under way finishes into nothing.
    engine::Assets::Update();
    // The abandoned load must raise no event, and its asset must not stay in the engine's cache.
    cc.OnUpdate();
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_FALSE(engine::Assets::IsCached("Text/a", engine::AssetType::Any()));

    // The cache can be filled and started again.
    cc.AddReadyCache(std::make_shared<Recorder>("again", journal));
    cc.StartDown();
    cc.OnUpdate();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"again.load", "done again", "all done"}));
}

TEST_F(CacheCenterTest, AnEmptyCacheFinishesAtOnce) {
    // With no entries, StartDown itself raises "all done"; no OnUpdate is needed. HaveData is true
    // although nothing was added, so it does not tell whether the cache holds entries.
    cc.StartDown();
    EXPECT_EQ(TakeJournal(), std::vector<std::string>{"all done"});
    EXPECT_TRUE(cc.HaveData());
}

} // namespace
