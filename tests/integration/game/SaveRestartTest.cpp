// The player's values across launches: a first start on an empty data directory, a restart of the
// program on the same directory, and the key and gift clocks over the time the game was closed.

#include "GameScenario.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/data/CommonTool.h"
#include "game/data/RangeNick.h"
#include "game/data/SeveCtrl.h"
#include "game/net/RankConnect.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/LevelMapCtrl.h"

#include "engine/core/DateTime.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace halvex_test {
namespace {

/// Everything SeveCtrl keeps for the player.
struct Saved {
    std::map<GameInfo, std::int32_t> info;
    std::map<GameInfoStr, std::string> infoStr;
    std::vector<bool> cars, themes;
    std::vector<std::vector<std::int32_t>> stars;
    std::int32_t allStar = 0;
    std::vector<std::vector<bool>> videos, gifts;
    std::vector<std::vector<SeveCtrl::MyRacingData>> racing;
    // Compares the members in turn, so a field added to this struct joins the comparison by
    // itself, as long as its type has == too. Now() fills the struct by position and has to follow
    // the order of the declarations.
    bool operator==(const Saved&) const = default;

    // The members are values, so the snapshot stays as it was when SeveCtrl later changes or loads
    // again. That lets a test hold one from before Stop() against one from after the next Start().
    static Saved Now() {
        return {SeveCtrl::PlayerInfo(), SeveCtrl::PlayerInfoStr(), SeveCtrl::PlayerCar(),
                SeveCtrl::Theme(),      SeveCtrl::LevelStarInfo(), SeveCtrl::AllStar(),
                SeveCtrl::LookVideos(), SeveCtrl::GiftInfo(),      SeveCtrl::RacingRecord()};
    }
};

// A key the map does not hold reads as 0 here instead of failing.
std::int32_t Info(GameInfo key) {
    return SeveCtrl::PlayerInfo()[key];
}
// Gives a reference into SeveCtrl's live map. A test that needs the text after a later save or
// restart copies it into its own string first, as with the nickname.
const std::string& InfoStr(GameInfoStr key) {
    return SeveCtrl::PlayerInfoStr()[key];
}
engine::SettingsStore& Store() {
    return *engine::SettingsStore::Shared();
}
// Text that does not parse turns into tick -1, so a damaged or empty clock value fails the time
// checks of the tests instead of stopping them with an exception.
engine::DateTime Ticks(const std::string& text) {
    return engine::DateTime::FromTicks(engine::ParseTicks(text).value_or(-1));
}

using SaveRestart = GameScenario;

TEST_F(SaveRestart, AFirstStartGivesTheFirstPlayDefaultsAndGoesStraightIntoTheFirstLevel) {
    Launch launch;
    launch.returningPlayer = false;
    // Taken before the start, so the clocks written during start-up must lie between this moment
    // and the one read when they are checked.
    const engine::DateTime before = engine::DateTime::Now();
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Frames(1));

    EXPECT_EQ(Info(GameInfo::TheKey), SeveCtrl::kFirstPlayKeys);
    EXPECT_EQ(Info(GameInfo::IsAgainGame), 0);
    EXPECT_EQ(Info(GameInfo::DrawNum), 0);
    EXPECT_EQ(InfoStr(GameInfoStr::MaxLevelPass), "0_0");
    EXPECT_EQ(InfoStr(GameInfoStr::CurrLevel), "0_0");
    const std::string nick = InfoStr(GameInfoStr::MyNickName);
    EXPECT_GE(nick.size(), 2u);
    EXPECT_LE(nick.size(), 7u);
    for (GameInfoStr clock : {GameInfoStr::LastKeyTime, GameInfoStr::LastDrawTime}) {
        const engine::DateTime at = Ticks(InfoStr(clock));
        EXPECT_GE(at.ticks, before.ticks) << SeveCtrl::KeyName(clock);
        EXPECT_LE(at.ticks, engine::DateTime::Now().ticks) << SeveCtrl::KeyName(clock);
    }
    EXPECT_GE(SeveCtrl::LastGetGiftTime().ticks, before.ticks) << "the gift clock starts now";
    // Written through at once.
    EXPECT_EQ(Store().GetInt("TheKey", 0), 20);
    // The fallback differs from the expected text, so a key that never reached the store fails
    // here instead of passing by default.
    EXPECT_EQ(Store().GetString("MaxLevelPass", ""), "0_0");
    EXPECT_EQ(Store().GetString("MyNickName", ""), nick);
    for (const char* folder : {"MyRecord", "TargetRecord", "TeachVideo"}) {
        EXPECT_TRUE(std::filesystem::is_directory(DataDir() / folder)) << folder;
    }

    // The first level starts by itself.
    ASSERT_GE(Probe().events().size(), 2u);
    // Pins the order of the first two events: the run starts before its player is reported. Later
    // events may follow without breaking the test.
    EXPECT_EQ(Probe().events()[0], (EventProbe::Event{"GAMESTAR", 1}));
    EXPECT_EQ(Probe().events()[1], (EventProbe::Event{"PLAYERISLOAD", 1}));
    EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Level);
    EXPECT_EQ(Main().CurrUnits, 0);
    EXPECT_EQ(Main().CurrLevel, 0);
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Play);
    EXPECT_EQ(Main().MapPath, "AllMaps/Level/Units0/Level0/Map{0}");
    EXPECT_FALSE(LevelMapCtrl::Run().LevelMaps.empty());
    EXPECT_NE(Main().CurrPlayer.Get(), nullptr);

    // The server takes the new nickname; its confirmation keeps it.
    ASSERT_TRUE(WaitFor([&] { return Probe().Count(EventKey::CHANGEINFO) > 0; }, 10.0));
    EXPECT_EQ(InfoStr(GameInfoStr::MyNickName), nick);
}

// The machine identifier is the MD5 text of what the device-id file holds. A second start on the
// same directory must therefore find that file again and arrive at the same identifier, and it
// must keep the stored nickname instead of drawing a new one.
TEST_F(SaveRestart, EveryStartOnOneDataDirectoryIsTheSamePlayer) {
    Launch launch;
    launch.returningPlayer = false;
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Frames(1));
    const std::string first = OrvelBasic::Common::CommonTool::GetMachineID();
    std::string device;
    // Reading with >> stops at white space, so a line end in the file does not get into the hash.
    // If the file is missing, the string stays empty and the next check ends the test.
    std::ifstream(DataDir() / "device-id") >> device;
    ASSERT_FALSE(device.empty()) << "the start wrote no device identifier";
    EXPECT_EQ(first, OrvelBasic::Common::CommonTool::GetMD5String(device));
    const std::string nick = InfoStr(GameInfoStr::MyNickName);
    Stop();

    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(OrvelBasic::Common::CommonTool::GetMachineID(), first);
    EXPECT_EQ(InfoStr(GameInfoStr::MyNickName), nick);
}

TEST_F(SaveRestart, NewPlayersOnDifferentInstallsGetDifferentNicknames) {
    std::string alphabet;
    for (std::int32_t a = 0; a <= 55; ++a) {
        alphabet += RangeNick::GetASCLL(a);
    }
    // Every first start reaches the nickname at the same game time; only the install differs.
    std::set<std::string> openings;
    for (const char* install : {"first", "second", "third"}) {
        Launch launch;
        launch.returningPlayer = false;
        // A subdirectory of its own makes each launch a first start, with no nickname stored by
        // the launch before it.
        launch.dataSubdir = install;
        ASSERT_TRUE(Start(launch));
        ASSERT_TRUE(Frames(1));
        const std::string nick = InfoStr(GameInfoStr::MyNickName);
        EXPECT_GE(nick.size(), 2u) << install;
        EXPECT_LE(nick.size(), 7u) << install;
        EXPECT_EQ(nick.find_first_not_of(alphabet), std::string::npos) << install << ": " << nick;
        // Equal openings collapse in the set, so a size of 1 means all three were alike. With 56
        // equally likely characters there are 56 * 56 = 3136 openings, and the second and third
        // both match the first about once in 3136 * 3136, or 9.8 million, tries.
        openings.insert(nick.substr(0, 2));
        Stop();
    }
    // Three random openings of two characters all alike would be a one in ten million chance.
    EXPECT_GT(openings.size(), 1u);
}

// A save goes to SQLite's write-ahead log first, and a checkpoint that truncates the log moves it
// into settings.db and leaves size 0. The test goes through four moments: the hall opening, focus
// lost, pause and the end of a run.
TEST_F(SaveRestart, TheJournalIsCheckpointedAtTheQuietMoments) {
    // A log file that does not exist counts as size 0, the same as one that was emptied.
    const auto journal = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(DataDir() / "settings.db-wal", ec);
        return ec ? 0 : size;
    };
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Hall"); }, 10));
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(journal(), 0u) << "the hall opened";

    SeveCtrl::SeveInfo(GameInfo::Gold, 11);
    // Shows that the save did reach the log. Without this, the 0 after the focus loss could just
    // mean that nothing had been written.
    ASSERT_GT(journal(), 0u);
    App().scene().SendApplicationFocus(false);
    EXPECT_EQ(journal(), 0u) << "focus lost";
    App().scene().SendApplicationFocus(true);

    SeveCtrl::SeveInfo(GameInfo::Gold, 12);
    App().scene().SendApplicationPause(true);
    EXPECT_EQ(journal(), 0u) << "paused";
    App().scene().SendApplicationPause(false);

    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Endless);
    ASSERT_TRUE(Frames(10));
    SeveCtrl::SeveInfo(GameInfo::Gold, 13);
    ASSERT_GT(journal(), 0u);
    // The event is posted directly, so the run ends at a known frame without having to crash the
    // car.
    EventManager::PostEvent(EventKey::GAMEOVER);
    ASSERT_TRUE(Frames(2));
    EXPECT_EQ(journal(), 0u) << "the run ended";
    // With the log empty, a second store opened on the file has to get 13 from settings.db itself,
    // so the checkpoint kept the value and did not just drop the log.
    EXPECT_EQ(engine::SettingsStore::Open((DataDir() / "settings.db").string())->GetInt("Gold", 0), 13);
}

TEST_F(SaveRestart, ARestartRestoresEveryValueAndOpensTheHall) {
    Launch first;
    first.returningPlayer = false;
    ASSERT_TRUE(Start(first));
    ASSERT_TRUE(Frames(2));

    // A little of everything the screens save.
    SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 1);
    SeveCtrl::SeveInfo(GameInfo::Gold, 1234);
    SeveCtrl::SeveInfo(GameInfo::MaxGrade, 567);
    SeveCtrl::SeveInfo(GameInfo::LastCar, 2);
    // 13 is above the 5 keys at which regeneration stops, so the restart adds none and leaves
    // LastKeyTime alone, however long it takes.
    SeveCtrl::SeveInfo(GameInfo::TheKey, 13);
    SeveCtrl::SeveInfo(GameInfo::Country, 86);
    SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, "0_4");
    SeveCtrl::SeveCar(2);
    SeveCtrl::SeveTheme(1);
    // These 3 stars are the ones the total must come to when it is counted again at the next load.
    SeveCtrl::SeveLevel(0, 2, 3);
    SeveCtrl::SeveLookVideo(0, 1);
    SeveCtrl::SeveGift(0, 0);
    SeveCtrl::SeveRacingRecord(0, 1, 4, 2, 4321);
    // Taken before Stop(), because quitting itself writes LastGiftTime.
    const Saved saved = Saved::Now();
    Stop();

    // The first launch posted a GAMESTAR of its own. Clearing the probe makes the count of 0
    // further down speak for the second launch alone.
    Probe().Clear();
    Launch again;
    again.returningPlayer = false; // the stored IsAgainGame says so itself
    ASSERT_TRUE(Start(again));
    ASSERT_TRUE(Frames(2));
    Saved restored = Saved::Now();
    EXPECT_FALSE(restored.infoStr[GameInfoStr::LastGiftTime].empty()) << "the quit stored the gift timer";
    // Three values differ after a restart for a good reason. Each is checked by itself and then
    // set back to the saved one, so that the whole snapshots can be compared.
    restored.infoStr[GameInfoStr::LastGiftTime] = saved.infoStr.at(GameInfoStr::LastGiftTime);
    EXPECT_EQ(restored.allStar, 3) << "the star total is counted again at load";
    restored.allStar = saved.allStar;
    // The hall opened at once, and 1234 gold buys a draw: it opened the shop.
    EXPECT_EQ(restored.info[GameInfo::IsShopOpen], 1);
    restored.info[GameInfo::IsShopOpen] = saved.info.at(GameInfo::IsShopOpen);
    // Covers the whole struct, including fields added later. The checks after it repeat the
    // comparison member by member to show which one differs.
    EXPECT_TRUE(restored == saved);
    EXPECT_EQ(restored.info, saved.info);
    EXPECT_EQ(restored.infoStr, saved.infoStr);
    EXPECT_EQ(restored.cars, saved.cars);
    EXPECT_EQ(restored.themes, saved.themes);
    EXPECT_EQ(restored.stars, saved.stars);
    EXPECT_EQ(restored.videos, saved.videos);
    EXPECT_EQ(restored.gifts, saved.gifts);
    EXPECT_EQ(restored.racing, saved.racing);
    EXPECT_EQ(Main().LastGrade, 567);
    EXPECT_EQ(Main().RankConnect->NickName, saved.infoStr.at(GameInfoStr::MyNickName));
    EXPECT_EQ(Main().RankConnect->CountryID, 86);

    // A returning player gets the hall, no run.
    EXPECT_EQ(Probe().Count(EventKey::GAMESTAR), 0);
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Stop);
    EXPECT_TRUE(Screens().IsOpen("UI/UI_Hall"));
    EXPECT_FALSE(Screens().IsOpen("UI/UI_LevelPlay"));
}

/// Keys owned and time since LastKeyTime (in KeyTime units) at a restart, and what the start-up
/// makes of them.
struct KeyClock {
    std::int32_t keys;
    double elapsed;
    std::int32_t keysAfter;
    double carried; ///< KeyTime units still counted toward the next key; < 0: LastKeyTime untouched
};

TEST_F(SaveRestart, KeysRegenerateByTheWallClockWhileTheGameIsClosed) {
    // In the first case 1.5 key times have passed: one whole key makes 2 into 3, and LastKeyTime
    // moves to half a key time before now. In the second, 3 whole keys would make 4 into 7, but
    // the count stops at 5 and nothing is carried over.
    const KeyClock cases[] = {
        {2, 1.5, 3, 0.5}, // one key, half the wait carried over
        {4, 3.0, 5, 0.0}, // filled up to 5: the clock restarts now
        {0, 0.9, 0, -1},  // not a whole key yet
        {5, 10, 5, -1},   // 5 or more: nothing changes
        {7, 10, 7, -1},
    };
    Launch first;
    first.returningPlayer = false;
    ASSERT_TRUE(Start(first));
    ASSERT_TRUE(Frames(1));
    const std::uint16_t keyTime = Main().GameSetting->KeyTime;
    // KeyTime is in minutes. At 0 all cases would collapse to no time passed.
    ASSERT_GT(keyTime, 0);
    const engine::DateTime closed = *engine::DateTime::FromParts(2031, 3, 4, 20, 15);

    for (const KeyClock& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys << " keys, " << c.elapsed << " key times later");
        // Both values must be saved while the launch is still running, since the next Start()
        // reads them from the store. The first pass stops the launch made above the loop, later
        // passes the one from the case before.
        SeveCtrl::SeveInfo(GameInfo::TheKey, c.keys);
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, engine::TicksToText(closed.ticks));
        Stop();
        const engine::DateTime now = closed + engine::TimeSpan::FromSeconds(c.elapsed * keyTime * 60.0);
        // Set before Start(), because start-up works out the new keys from this clock. The lambda
        // holds its own copy of now, so it does not depend on the loop's variable.
        GameMain::NowSource = [now] { return now; };
        ASSERT_TRUE(Start());
        ASSERT_TRUE(Frames(1));

        EXPECT_EQ(Info(GameInfo::TheKey), c.keysAfter);
        EXPECT_EQ(Store().GetInt("TheKey", -1), c.keysAfter);
        const engine::DateTime from = Ticks(InfoStr(GameInfoStr::LastKeyTime));
        const engine::DateTime expected =
            c.carried < 0 ? closed : now - engine::TimeSpan::FromSeconds(c.carried * keyTime * 60.0);
        // Fractions of a key time go through floating point on the way to ticks, so a difference
        // of up to one millisecond is accepted.
        EXPECT_NEAR(static_cast<double>(from.ticks - expected.ticks), 0.0,
                    static_cast<double>(engine::TimeSpan::kTicksPerMillisecond));
        EXPECT_EQ(Store().GetString("LastKeyTime", ""), InfoStr(GameInfoStr::LastKeyTime));
    }
}

TEST_F(SaveRestart, TheGiftTimerPicksUpWhereItWasWhenTheGameClosed) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frames(1));
    const std::uint16_t giftTime = Main().GameSetting->GiftTime;
    // The test closes the game 10 minutes into the wait, so the wait must be longer for some of it
    // to be left.
    ASSERT_GT(giftTime, 10);
    const engine::DateTime quit = *engine::DateTime::FromParts(2031, 3, 4, 20, 15);
    SeveCtrl::LastGetGiftTime() = quit - engine::TimeSpan::FromSeconds(10 * 60.0);
    // The clock is fixed before Stop(), because the quit works out the rest of the wait from it.
    GameMain::NowSource = [quit] { return quit; };
    Stop();

    const engine::DateTime later = quit + engine::TimeSpan::FromHours(5);
    GameMain::NowSource = [later] { return later; };
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frames(1));
    // Despite its name, the stored value is a length of time in ticks: what was left of the wait
    // at the quit. With a GiftTime of 30, say, it would be 20 minutes.
    EXPECT_EQ(InfoStr(GameInfoStr::LastGiftTime),
              engine::TicksToText(engine::TimeSpan::FromSeconds((giftTime - 10) * 60.0).ticks));
    // The 5 hours away do not count. The start sets the gift clock back from the new now by the
    // part already waited, 30 - 20 = 10 minutes in the same example.
    EXPECT_EQ((later - SeveCtrl::LastGetGiftTime()).TotalMinutes(), 10.0)
        << "ten minutes into the wait, as when the game closed";
}

} // namespace
} // namespace halvex_test
