/*
 * Drives the game's online clients against an embedded server that keeps its data in a temporary
 * directory, and checks what comes back through their callbacks, the log and the server's
 * database. The fixture sets a machine id, starts the endpoints on the player's directory, applies
 * their addresses, and then builds the clients from those addresses. Sending only queues work:
 * replies arrive while frames run, so a test sends, calls Settle, and then reads what its
 * callbacks collected. The machine id is process-wide state, and switching it is how one process
 * plays several players. The OnlineEndpointsStart tests use no fixture and look at how startup
 * copes with a damaged database or an unusable address.
 */
#include "OnlineEndpoints.h"
#include "game/base/RunState.h"
#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"
#include "game/net/ICMgr.h"
#include "game/net/IcTeskMessage.h"
#include "game/net/IcTeskMgr.h"
#include "game/net/NetMgr.h"
#include "game/net/RacNetCtrl.h"
#include "game/net/RankConnect.h"
#include "server/Storage.h"
#include "unit/game/LogCapture.h"
#include "unit/game/NetTestDir.h"

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using OrvelBasic::Common::CommonTool;
using OrvelBasic::Common::NetMgr;

namespace {

// Builds a run whose length fits its time: 3000 gives 3000 / 20 + 1 = 151 frames. The seed shifts
// only the first value of a frame, so runs of equal length can still differ. That value is
// narrowed to 16 bits, which holds for the short runs used here: 3100 with seed 3 ends at 155 * 10
// + 3 = 1553.
std::vector<Tumbrax::AFrameDate> Frames(std::int64_t time, std::int16_t seed) {
    // One frame per 0.2 s of driving, as the recorder takes them.
    std::vector<Tumbrax::AFrameDate> frames(static_cast<std::size_t>(time / 20 + 1));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto n = static_cast<std::int16_t>(i);
        frames[i] = {static_cast<std::int16_t>(n * 10 + seed), static_cast<std::int16_t>(-n),
                     static_cast<std::int16_t>(n % 3600)};
    }
    return frames;
}

// The game's online clients against the embedded server, started the way the game starts it: over
// HTTP on loopback (the desktop) and in this process (the web page).
class OnlineServicesTest : public ::testing::TestWithParam<EmbeddedServer> {
protected:
    // The order matters: the machine id must exist before the server and clients start, and the
    // clients take their address from the running endpoints. A failed ASSERT here skips the test
    // body but not TearDown, which therefore has to cope with pointers that are still null.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test name contains a slash, as in "Name/Http". Replacing it keeps the
        // directory a single path component, and the parameter suffix keeps the two variants
        // apart.
        std::replace(name.begin(), name.end(), '/', '_');
        root = halvex_test::FreshTempDir("online_" + name);
        dataDir = root / "player";
        RunState::Current().Reset();
        ASSERT_TRUE(CommonTool::InitMachineID(dataDir));
        endpoints = OnlineEndpoints::Start("", "", dataDir, GetParam());
        ASSERT_TRUE(endpoints && endpoints->Embedded() && endpoints->Available());
        endpoints->Apply();
        net = std::make_unique<NetMgr>(endpoints->GameDataUrl());
        rank = std::make_unique<RankConnect>(*net);
        rac = std::make_unique<RacNetCtrl>(endpoints->GameDataUrl());
        scene.MakeCurrent();
    }
    // Clients go before the server they talk to, and rank goes before net because it was built on
    // it. The GameConst addresses are static and would otherwise carry over into the next test.
    // The directory is removed last, once the server using it is gone.
    void TearDown() override {
        rank.reset();
        net.reset();
        rac.reset();
        endpoints.reset();
        GameConst::GameDataUrl.clear();
        GameConst::AnalyticsUrl.clear();
        GameConst::ConfigHost.clear();
        std::filesystem::remove_all(root);
    }

    // One step of the game: both clients handle their network work first, then the engine loop
    // advances by a sixtieth of a second.
    void Frame() {
        net->OnUpdate();
        rac->OnUpdate();
        loop.Frame(1.0 / 60);
    }
    // Analytics messages are counted through a static function rather than a client of this
    // fixture, so anything still pending there also keeps the fixture busy.
    bool Idle() {
        return net->Channel().TrackedCount() == 0 && net->Channel().UntrackedCount() == 0 &&
               rac->Web().TrackedCount() == 0 && IC::IcTesk::IcTeskMessage::Pending() == 0;
    }
    /// Runs frames until every request is answered.
    bool Settle(double seconds = 10) {
        // The limit is wall-clock time, not a number of frames. If nothing is pending, no frame
        // runs at all. A request sent from inside a callback is counted by the next Idle check, so
        // one call waits for a whole chain of requests.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Idle()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// Does `act` as another player (another installation's machine id).
    void AsOtherPlayer(const std::string& who, const std::function<void()>& act) {
        // The ASSERT macros return from this helper only, not from the calling test. If Settle
        // times out, the last line is skipped and the other player's id stays in force, so later
        // failures in the same test may only be a consequence.
        ASSERT_TRUE(CommonTool::InitMachineID(root / who));
        act();
        // Everything the other player sent is answered before the id changes back, so their
        // records are in place before the calling test goes on.
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(CommonTool::InitMachineID(dataDir));
    }

    std::filesystem::path root;
    std::filesystem::path dataDir;
    std::unique_ptr<OnlineEndpoints> endpoints;
    std::unique_ptr<NetMgr> net;
    std::unique_ptr<RankConnect> rank;
    std::unique_ptr<RacNetCtrl> rac;
    engine::Scene scene;
    // Must stay declared after scene, because members are initialised in declaration order and the
    // loop is built from the scene.
    engine::Loop loop{scene};
};

TEST_P(OnlineServicesTest, TheRankingChainScoreStarRacing) {
    AsOtherPlayer("rival", [&] {
        rank->SendNickname("Rival");
        rank->SendRequest(500, RankType::Score);
    });
    rank->SendNickname("Me");
    ASSERT_TRUE(Settle());
    rank->SendRequest(120, RankType::Score);
    rank->SendRequest(7, RankType::Star);
    rac->SendRacRecord(1, 1, 2, 3000, Frames(3000, 0));
    ASSERT_TRUE(Settle());

    // The game controller's chain: the score reply asks for the stars, the stars for racing.
    std::vector<RankConnect::GameRankList> lists;
    // Each reply triggers the next request from inside the callback. Racing matches neither
    // branch, so the chain ends after three lists.
    rank->afterGetResult = [&](const RankConnect::GameRankList& l) {
        lists.push_back(l);
        if (l.RankType == static_cast<int>(RankType::Score)) {
            rank->SendQuest(RankType::Star);
        } else if (l.RankType == static_cast<int>(RankType::Star)) {
            rank->SendAllLevelRank(RankType::Racing);
        }
    };
    rank->SendQuest(RankType::Score);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].RankType, 1);
    EXPECT_EQ(lists[1].RankType, 2);
    EXPECT_EQ(lists[2].RankType, 3);

    const auto& score = lists[0];
    // The rival's 500 beats 120, which makes this player second. Only this player sent stars and a
    // racing time, so the other two lists put them first.
    EXPECT_EQ(score.UserRank, 2);
    EXPECT_EQ(score.UserNum, 120);
    EXPECT_EQ(score.UserNickName, "Me");
    ASSERT_EQ(score.list.size(), 2u);
    EXPECT_EQ(score.list[0].NickName, "Rival");
    EXPECT_EQ(score.list[0].Rank, 1);
    EXPECT_EQ(score.list[1].Machine, CommonTool::GetMachineID());
    EXPECT_EQ(lists[1].UserRank, 1);
    EXPECT_EQ(lists[1].UserNum, 7);
    EXPECT_EQ(lists[2].UserRank, 1);
}

TEST_P(OnlineServicesTest, NicknameAndCountryChangesAreConfirmed) {
    std::vector<std::string> names;
    std::vector<int> countries;
    rank->changeNickName = [&](const std::string& n) { names.push_back(n); };
    rank->changeCountry = [&](std::int32_t c) { countries.push_back(c); };
    rank->SendNickname("  Speedy  ");
    rank->SendCountryID(44);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(names.size(), 1u);
    // The test does not fix how the surrounding spaces are treated. It requires that the client
    // keeps exactly the name reported to the callback, and that "Speedy" is still in it.
    EXPECT_EQ(rank->NickName, names[0]);
    EXPECT_NE(names[0].find("Speedy"), std::string::npos);
    EXPECT_EQ(countries, std::vector<int>{44});
    EXPECT_EQ(rank->CountryID, 44);
}

TEST_P(OnlineServicesTest, ARacingUploadIsAnsweredWithTheStandingAndTheLevelRanking) {
    std::vector<Tumbrax::GameUserChapterRankInfo> standings;
    // Set before the other player drives, so standings[0] answers the rival's upload and
    // standings[1] this player's.
    rac->SendInfoBack = [&](const Tumbrax::GameUserChapterRankInfo& s) { standings.push_back(s); };
    AsOtherPlayer("fast", [&] { rac->SendRacRecord(1, 2, 1, 2000, Frames(2000, 1)); });
    rac->SendRacRecord(1, 2, 3, 2500, Frames(2500, 2));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(standings.size(), 2u);
    const auto& mine = standings[1];
    // A lower time ranks higher: 2500 is second to the rival's 2000.
    EXPECT_EQ(mine.UserRank, 2);
    EXPECT_EQ(mine.GameScore, 2500);
    EXPECT_EQ(mine.Chapter, 1);
    EXPECT_EQ(mine.Level, 2);

    // A slower time without frames still gets the standing; the best stays.
    rac->SendRacRecord(1, 2, 3, 2600, std::nullopt);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(standings.size(), 3u);
    EXPECT_EQ(standings[2].UserRank, 2);

    std::vector<RankConnect::GameShadowChapterRankList> levels;
    rank->ARankBack = [&](const RankConnect::GameShadowChapterRankList& l) { levels.push_back(l); };
    rank->SendLevelRank(1, 2);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].UserRank, 2);
    // This proves that the best time was kept. The rank alone could not, since both 2500 and 2600
    // are behind 2000.
    EXPECT_EQ(levels[0].GameScore, 2500);
    ASSERT_EQ(levels[0].list.size(), 2u);
    EXPECT_EQ(levels[0].list[0].GameScore, 2000);
}

TEST_P(OnlineServicesTest, AnOpponentRunIsDownloadedWithItsFrames) {
    const auto frames = Frames(3100, 3);
    AsOtherPlayer("ghost", [&] { rac->SendRacRecord(2, 1, 5, 3100, frames); });
    std::vector<Tumbrax::GameShadowRequestList> runs;
    rac->RecordBack = [&](const Tumbrax::GameShadowRequestList& r) { runs.push_back(r); };
    rac->GetRacRecord(2, 1);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Chapter, 2);
    EXPECT_EQ(runs[0].Level, 1);
    EXPECT_EQ(runs[0].CarID, 5);
    EXPECT_EQ(runs[0].Rank, 1);
    ASSERT_TRUE(runs[0].by);
    // Compares the whole run, all 156 frames, so a lost, reordered or altered frame in the upload
    // or the download fails here.
    EXPECT_EQ(*runs[0].by, frames);
}

bool Logged(const std::vector<halvex_test::LogCapture::Line>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.text.find(part) != std::string::npos; });
}

TEST(OnlineEndpointsStart, ADamagedEmbeddedDatabaseIsMovedAsideAndAFreshOneStarts) {
    const auto root = halvex_test::FreshTempDir("online_damaged_db");
    std::filesystem::create_directories(root);
    const auto db = root / std::string(OnlineEndpoints::kEmbeddedDb);
    // The second round overwrites the fresh database left by the first, so it also checks that
    // moving a file aside does not replace the one moved earlier.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // An SQLite file begins with a fixed text header, so 8192 identical bytes cannot be opened
        // as a database. The temporary stream closes at the end of this statement, before the
        // server opens the file.
        std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
        halvex_test::LogCapture log;
        auto endpoints = OnlineEndpoints::Start("", "", root);
        ASSERT_TRUE(endpoints->Embedded()) << "online services stay on";
        EXPECT_TRUE(endpoints->Available());
        EXPECT_TRUE(Logged(log.Lines(), "moved it aside"));
    }
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // Counts main database files only; the -wal and -shm companions would inflate the number.
        aside += name.starts_with("server.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm");
    }
    EXPECT_GE(aside, 2) << "each damaged file is kept for inspection";
    {
        // A sound database is left alone.
        halvex_test::LogCapture log;
        // Opens the database that the second round created after its damaged file was moved away.
        auto endpoints = OnlineEndpoints::Start("", "", root);
        EXPECT_TRUE(endpoints->Embedded());
        EXPECT_FALSE(Logged(log.Lines(), "moved it aside"));
    }
    std::filesystem::remove_all(root);
}

TEST(OnlineEndpointsStart, WithOnlineServicesOffNoRequestLeavesTheGame) {
    const auto root = halvex_test::FreshTempDir("online_off");
    std::filesystem::create_directories(root);
    // A regular file cannot have children, so the data directory "a-file/player" in the first case
    // can never be created.
    std::ofstream(root / "a-file") << "not a folder";
    struct Case {
        const char* name;
        std::string server;
        std::filesystem::path dataDir;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"embedded server cannot start", "", root / "a-file" / "player", "embedded server did not start"},
        {"not an http address", "htp://127.0.0.1:1", root / "player", "is refused"},
        {"no host", "http://", root / "player", "is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        halvex_test::LogCapture log;
        auto endpoints = OnlineEndpoints::Start(c.server, "", c.dataDir);
        // A refused server address does not fall back to the embedded server; online services stay
        // off.
        EXPECT_FALSE(endpoints->Embedded());
        EXPECT_FALSE(endpoints->Available());
        EXPECT_TRUE(Logged(log.Lines(), "online services are off"));
        EXPECT_TRUE(Logged(log.Lines(), c.line));
        NetMgr net(endpoints->GameDataUrl());
        RankConnect rank(net);
        RacNetCtrl rac(endpoints->GameDataUrl());
        rank.SendQuest(RankType::Score);
        rank.SendNickname("Zed");
        rac.GetRacRecord(1, 1);
        rac.SendRacRecord(1, 1, 1, 100, std::nullopt);
        // Read straight after sending, with no frame in between, so a request that had been
        // started could not already be finished and uncounted.
        EXPECT_EQ(net.Channel().TrackedCount() + net.Channel().UntrackedCount() + rac.Web().TrackedCount(),
                  0u);
    }
    {
        halvex_test::LogCapture log;
        // The two addresses are judged separately: a refused analytics address leaves the embedded
        // server running and only empties the analytics URL.
        auto endpoints = OnlineEndpoints::Start("", "file:///etc/passwd", root / "player");
        EXPECT_TRUE(endpoints->Embedded());
        EXPECT_EQ(endpoints->AnalyticsUrl(), "");
        EXPECT_TRUE(Logged(log.Lines(), "analytics is off"));
    }
    std::filesystem::remove_all(root);
}

TEST_P(OnlineServicesTest, ErrorRepliesLeadToNoCallback) {
    int calls = 0;
    rank->changeNickName = [&](const std::string&) { ++calls; };
    rac->RecordBack = [&](const Tumbrax::GameShadowRequestList&) { ++calls; };
    rac->SendInfoBack = [&](const Tumbrax::GameUserChapterRankInfo&) { ++calls; };
    halvex_test::LogCapture log;
    rank->SendNickname("\x01");                         // refused by the server
    rac->GetRacRecord(3, 3);                            // nobody has run this level
    // Frames(100, 0) yields 6 frames, while a time of 50000 would call for 2501 by the same rule.
    rac->SendRacRecord(1, 1, 1, 50000, Frames(100, 0)); // a time the frames cannot hold
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calls, 0);
    int failures = 0;
    for (const auto& line : log.Lines()) {
        // The prefix matches any status in the 400s, so a server fault in the 500s would not be
        // counted as one of the three refusals.
        failures += line.text.find("HTTP error 4") != std::string::npos;
    }
    EXPECT_EQ(failures, 3);
}

TEST_P(OnlineServicesTest, AnalyticsRecordsAreStoredInOrderWithTheLoginFirst) {
    auto config = std::make_shared<IC::IcTesk::IcTeskConfig>();
    config->isEnabled = true;
    config->TypeID = 4;
    // The object is created after SetUp made the fixture's scene current.
    auto* hub = engine::GameObject::Create("ICMgr")->AddComponent<InformationCollection::ICMgr>();
    hub->Init({config}); // the address comes from the setting (GameConst::AnalyticsUrl)
    const std::vector<std::string> events = {"gamelogin", "play", "level_1_1", "time1", "score2"};
    for (const auto& e : events) {
        hub->SendEvent(e);
    }
    hub->SendEvent("endlessgameover", {{"endlessscore", "45"}}, InformationCollection::IcSdkEnum::TESK);
    ASSERT_TRUE(Settle());

    const std::string db = (dataDir / std::string(OnlineEndpoints::kEmbeddedDb)).string();
    IC::IcTesk::IcTeskMessage::Shutdown(); // its idle connection would hold up the server's stop
    endpoints.reset();                     // stop the server: every write is in
    std::string error;
    auto storage = halvex::server::OpenSqliteStorage(db, error);
    ASSERT_TRUE(storage) << error;
    std::vector<halvex::server::AnalyticsRecord> records;
    ASSERT_TRUE(storage->ReadAnalytics(0, 100, records));
    std::vector<std::string> keys;
    for (const auto& r : records) {
        auto j = nlohmann::json::parse(r.body);
        keys.push_back(j.at("MainKey").get<std::string>());
        EXPECT_EQ(j.at("Machine"), CommonTool::GetMachineID());
    }
    // Nothing above sends "GameLogin"; the hub adds it ahead of the first event. The "gamelogin"
    // event is a separate record, so seven keys are expected in total.
    std::vector<std::string> expected = {"GameLogin"};
    expected.insert(expected.end(), events.begin(), events.end());
    expected.push_back("endlessgameover");
    EXPECT_EQ(keys, expected);
}

TEST_P(OnlineServicesTest, AConfiguredServerIsUsedAsItIsGiven) {
    // The trailing slash must not end up doubled: a bare base address has to resolve to the same
    // game data URL the embedded server reports, with the analytics address derived from that
    // base. Apply is not called, so the fixture's settings stay as they are.
    auto configured = OnlineEndpoints::Start(endpoints->BaseUrl() + "/", "", root / "other");
    EXPECT_FALSE(configured->Embedded());
    EXPECT_EQ(configured->GameDataUrl(), endpoints->GameDataUrl());
    EXPECT_EQ(configured->AnalyticsUrl(), endpoints->BaseUrl() + "/analytics");
    // A complete game data URL is taken as it is, with nothing appended, and an explicit analytics
    // address replaces the derived one.
    auto full = OnlineEndpoints::Start(endpoints->GameDataUrl(), "http://a.example/x", root / "other");
    EXPECT_EQ(full->GameDataUrl(), endpoints->GameDataUrl());
    EXPECT_EQ(full->AnalyticsUrl(), "http://a.example/x");
}

INSTANTIATE_TEST_SUITE_P(Embedded, OnlineServicesTest,
                         ::testing::Values(EmbeddedServer::Http, EmbeddedServer::InProcess),
                         [](const auto& param) {
                             // The returned text becomes part of the test name, so it has to be
                             // unique per value and free of punctuation.
                             return param.param == EmbeddedServer::Http ? "Http" : "InProcess";
                         });

} // namespace
