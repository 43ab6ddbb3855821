/*
 * Checks how the player's progress moves between the tables in memory and the settings store, and
 * how a first nickname is made and sent. The fixture connects a game controller to small tuning
 * tables, whose sizes decide the shapes of the saved tables, and opens the store in a directory of
 * its own. The tables load themselves at their first use, so a typical test saves values, drops
 * the tables, reopens the same file and reads everything back. The save controller, the shared
 * store and the game controller are reached through statics, so they must be connected before the
 * first access and unloaded after each test.
 */
#include "game/data/SeveCtrl.h"

#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "game/base/CarSetting.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/CommonTool.h"
#include "game/data/RangeNick.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"

#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using halvex_test::LogCapture;
using halvex_test::LoopbackHttp;

namespace {

// The kind is what matters for ownership, since it decides whether the car counts towards the
// complete lottery set.
PlyerCar Car(ObtainType type) {
    PlyerCar car;
    car.ObType = type;
    car.mass = 1;
    return car;
}

/// A game controller with small tuning tables, a ranking client talking to a loopback server,
/// and the stored settings in a file of a fresh data directory.
class SaveWorld : public ::testing::Test {
protected:
    // The order matters: the directory exists before the store opens in it, and the tuning is
    // filled and connected before a test first touches the save tables.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep parallel runs apart. A directory left behind under
        // the same name is removed first, so each test starts without saved values.
        dir = fs::temp_directory_path() / ("halvex-save-" + std::to_string(getpid()) + "-" +
                                           info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // As at start-up: the first nickname draws on this install's id.
        OrvelBasic::Common::CommonTool::InitMachineID(dir);
        OpenStore();

        // Car 2 is the one car outside the lottery. With car 0 owned from the start, winning 1 and
        // 3 completes the lottery set.
        cars.Players = {Car(ObtainType::Lottery), Car(ObtainType::Lottery), Car(ObtainType::Task),
                        Car(ObtainType::Lottery)};
        game.MapColor = {engine::Color{}, engine::Color{}, engine::Color{}};
        // The units differ in size, with 3 and 2 levels and 2 and 1 gifts, so code that swaps the
        // unit and the level index reads a wrong shape and is noticed.
        levels.Units.resize(2);
        levels.Units[0].Levels.resize(3);
        levels.Units[0].Gifts.resize(2);
        levels.Units[1].Levels.resize(2);
        levels.Units[1].Gifts.resize(1);
        racing.Racing.resize(2);
        racing.Racing[0].Levels.resize(3);
        racing.Racing[1].Levels.resize(1);

        holder = engine::GameObject::CreateDetached("GameMain");
        // The holder is switched off before it gets the controller, and GameMain::Ins is set by
        // hand below, so the tests have a controller without running a game.
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        main->CarSetting = &cars;
        main->GameSetting = &game;
        main->LevelSetting = &levels;
        main->RacingSetting = &racing;
        // The number of a request is appended to this address, which is why the nickname later
        // arrives at a path ending in 20008.
        net = std::make_unique<OrvelBasic::Common::NetMgr>(http.Base() + "/gamestatic.asmx/GameStaticData");
        rank = std::make_unique<RankConnect>(*net);
        main->RankConnect = rank.get();
    }

    // The tables are static and would carry into the next test if they were not unloaded. The
    // ranking client is built on the net manager, so it goes first, and the directory is removed
    // after the store in it has closed.
    void TearDown() override {
        SeveCtrl::Unload();
        rank.reset();
        net.reset();
        GameMain::Ins = nullptr;
        holder.reset();
        store.reset();
        fs::remove_all(dir);
    }

    // The fixture owns the store; the shared pointer that the game code uses is only borrowed from
    // it.
    void OpenStore() {
        store = engine::SettingsStore::Open((dir / "settings.db").string());
        engine::SettingsStore::SetShared(store.get());
    }

    /// Quits and starts again on the same data directory.
    void Restart() {
        // The tables go before the store they were read from, and the old store closes before the
        // file is opened again. Nothing is loaded here: the next access does that, which leaves a
        // test room to change the store or the tuning first.
        SeveCtrl::Unload();
        store.reset();
        OpenStore();
    }

    fs::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    GameSetting game;
    LevelSetting levels;
    RacingSetting racing;
    std::unique_ptr<engine::GameObject> holder;
    // Owned by the holder above, so it must not be used after the holder is reset.
    GameMain* main = nullptr;
    // Declared before its two clients, so it is destroyed after them.
    LoopbackHttp http;
    std::unique_ptr<OrvelBasic::Common::NetMgr> net;
    std::unique_ptr<RankConnect> rank;
};

// Turns a request body back into readable text by inverting the byte table of the sender. If the
// table sends byte 65 as 7, then back[7] becomes 65. This works as long as no two bytes share a
// code.
std::string Unmapped(const std::string& wire) {
    std::array<std::uint8_t, 256> back{};
    for (int i = 0; i < 256; ++i) {
        back[OrvelBasic::Common::NetMgr::g_SendByteMap[static_cast<std::size_t>(i)]] =
            static_cast<std::uint8_t>(i);
    }
    std::string text = wire;
    for (char& c : text) {
        // The cast to an unsigned byte is needed because char may be signed, and a byte such as
        // 200 would then be the index -56.
        c = static_cast<char>(back[static_cast<std::uint8_t>(c)]);
    }
    return text;
}

bool IsNickChar(char c) {
    return c == '*' || c == '.' || c == '?' || c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

TEST_F(SaveWorld, FirstStartOnAnEmptyDataDirectoryGivesTheFirstPlayDefaults) {
    // The clock is read on both sides of the load, so the stored times can be checked against a
    // range instead of an exact value.
    const auto before = engine::DateTime::Now();
    ASSERT_TRUE(SeveCtrl::Load());
    const auto after = engine::DateTime::Now();

    auto& info = SeveCtrl::PlayerInfo();
    auto& str = SeveCtrl::PlayerInfoStr();
    // One entry for each key, including keys that have no saved value yet.
    EXPECT_EQ(info.size(), 21u);
    EXPECT_EQ(str.size(), 6u);
    EXPECT_EQ(info[GameInfo::TheKey], 20);
    EXPECT_EQ(info[GameInfo::DrawNum], 0);
    EXPECT_EQ(info[GameInfo::Gold], 0);
    EXPECT_EQ(str[GameInfoStr::MaxLevelPass], "0_0");
    EXPECT_EQ(str[GameInfoStr::CurrLevel], "0_0");
    EXPECT_EQ(str[GameInfoStr::LastGiftTime], "");
    for (GameInfoStr clock : {GameInfoStr::LastKeyTime, GameInfoStr::LastDrawTime}) {
        // Times are kept as decimal text of ticks, so they have to parse back before they can be
        // compared.
        const auto ticks = engine::ParseTicks(str[clock]);
        ASSERT_TRUE(ticks) << SeveCtrl::KeyName(clock);
        EXPECT_GE(*ticks, before.ticks);
        EXPECT_LE(*ticks, after.ticks);
    }
    // The gift time has no text yet, and the getter answers with the time of the load instead.
    EXPECT_GE(SeveCtrl::LastGetGiftTime(), before);
    EXPECT_LE(SeveCtrl::LastGetGiftTime(), after);

    const std::string nick = str[GameInfoStr::MyNickName];
    EXPECT_GE(nick.size(), 2u);
    EXPECT_LE(nick.size(), 7u);
    EXPECT_TRUE(std::all_of(nick.begin(), nick.end(), IsNickChar)) << nick;
    EXPECT_EQ(rank->NickName, nick);

    // What was set is in the store; the gift clock and the free car and theme are not.
    EXPECT_EQ(store->GetInt("TheKey"), 20);
    EXPECT_EQ(store->GetString("MyNickName"), nick);
    EXPECT_EQ(store->GetString("LastKeyTime"), str[GameInfoStr::LastKeyTime]);
    EXPECT_FALSE(store->HasKey("LastGiftTime"));
    // The first car and theme are owned by rule and not by a stored value, so a later reader must
    // not take the absent key for a locked car.
    EXPECT_FALSE(store->HasKey("Player0"));
    EXPECT_FALSE(store->HasKey("TheMe0"));

    // Tables shaped by the tuning, nothing won yet: only the starting car and theme are owned.
    EXPECT_EQ(SeveCtrl::PlayerCar(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(SeveCtrl::Theme(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(SeveCtrl::IsHaveAllLotteryCars());
    EXPECT_FALSE(SeveCtrl::IsHaveAllTheme());
    EXPECT_EQ(SeveCtrl::LevelStarInfo(), (std::vector<std::vector<std::int32_t>>{{0, 0, 0}, {0, 0}}));
    EXPECT_EQ(SeveCtrl::GiftInfo(), (std::vector<std::vector<bool>>{{false, false}, {false}}));
    EXPECT_EQ(SeveCtrl::AllStar(), 0);
    ASSERT_EQ(SeveCtrl::RacingRecord().size(), 2u);
    // This large number stands for no time yet. It does not fit in 32 bits, so the field has to
    // stay 64 bits wide.
    EXPECT_EQ(SeveCtrl::RacingRecord()[0][2].Time, 9999999999);

    // The nickname reaches the server.
    ASSERT_TRUE(halvex_test::PumpUntil([&] { net->OnUpdate(); }, [&] { return http.Answered() >= 1; }));
    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/gamestatic.asmx/GameStaticData20008");
    // The body is disguised by the byte table on the wire, so it is turned back before the search.
    EXPECT_NE(Unmapped(requests[0].body).find("\"NickName\":\"" + nick + "\""), std::string::npos);
}

TEST_F(SaveWorld, ARestartRestoresEverySavedValue) {
    ASSERT_TRUE(SeveCtrl::Load());
    // The values differ from key to key, so two keys saved under each other's name would be
    // noticed. TheKey is expected to be 107 below, which makes it number 7.
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(GameInfo::Count); ++k) {
        SeveCtrl::SeveInfo(static_cast<GameInfo>(k), 100 + k);
    }
    // One text for each key in the order of the enum; a new text key needs a new entry here, or
    // the loop reads past the end.
    const std::vector<std::string> texts = {
        "637000000000000000", "-1200000000", "637000000000000001", "1_1", "1_0", "Zed@"};
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(GameInfoStr::Count); ++k) {
        SeveCtrl::SeveInfoStr(static_cast<GameInfoStr>(k), texts[static_cast<std::size_t>(k)]);
    }
    SeveCtrl::SeveCar(1);
    SeveCtrl::SeveCar(3);
    SeveCtrl::SeveTheme(2);
    SeveCtrl::SeveLevel(0, 1, 3);
    SeveCtrl::SeveLevel(1, 1, 2);
    SeveCtrl::SeveLookVideo(1, 0);
    SeveCtrl::SeveGift(0, 1);
    SeveCtrl::SeveRacingRecord(0, 2, 7, 3, 12345);
    SeveCtrl::SeveRacingRecord(1, 0, 4);

    // These are copies, since plain auto drops the reference. They have to outlive the tables,
    // which the restart throws away.
    const auto info = SeveCtrl::PlayerInfo();
    const auto str = SeveCtrl::PlayerInfoStr();
    const auto racing = SeveCtrl::RacingRecord();
    EXPECT_EQ(racing[0][2], (SeveCtrl::MyRacingData{true, 7, 12345, 3}));
    // The short form records a result without a pass: no stars and the no-time value stay in
    // place.
    EXPECT_EQ(racing[1][0], (SeveCtrl::MyRacingData{false, 4, 9999999999, 0}));
    const std::string nick = rank->NickName;

    Restart();
    ASSERT_TRUE(SeveCtrl::Load());
    EXPECT_EQ(SeveCtrl::PlayerInfo(), info);
    EXPECT_EQ(SeveCtrl::PlayerInfoStr(), str); // no first-play default replaces a saved text
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TheKey], 107);
    EXPECT_EQ(SeveCtrl::PlayerCar(), (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE(SeveCtrl::IsHaveAllLotteryCars()); // the starting car counts as owned, stored or not
    EXPECT_EQ(SeveCtrl::Theme(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(SeveCtrl::LevelStarInfo(), (std::vector<std::vector<std::int32_t>>{{0, 3, 0}, {0, 2}}));
    // 3 stars in the first unit and 2 in the second.
    EXPECT_EQ(SeveCtrl::AllStar(), 5);
    EXPECT_EQ(SeveCtrl::LookVideos(), (std::vector<std::vector<bool>>{{false, false, false}, {true, false}}));
    EXPECT_EQ(SeveCtrl::GiftInfo(), (std::vector<std::vector<bool>>{{false, true}, {false}}));
    EXPECT_EQ(SeveCtrl::RacingRecord(), racing);
    EXPECT_EQ(rank->NickName, nick); // nothing new was sent
}

// A car is owned if its stored number is exactly 1; 0, 2, -1 and an absent key all mean locked.
// Car 0 is the exception and is owned with no stored number.
TEST_F(SaveWorld, OwnershipCountsOnlyTheValueOne) {
    struct Case {
        const char* name;
        std::vector<ObtainType> kinds;
        std::vector<std::optional<std::int32_t>> stored; ///< under "Player{i}"
        std::vector<bool> owned;
        bool allLottery;
    };
    using O = ObtainType;
    // The row without lottery cars counts as complete, since no such car is left to win. In the
    // third row, car 0 belongs to the lottery and was not stored, but its free ownership still
    // completes the set.
    const std::vector<Case> cases = {
        {"2 is not 1",
         {O::Lottery, O::Lottery, O::Lottery, O::Lottery},
         {1, 1, 1, 2},
         {true, true, true, false},
         false},
        {"no lottery car at all", {O::Task, O::Box}, {std::nullopt, std::nullopt}, {true, false}, true},
        {"the starting car, never stored", {O::Lottery, O::Lottery}, {std::nullopt, 1}, {true, true}, true},
        {"every lottery car owned", {O::Lottery, O::Task, O::Lottery}, {1, 0, 1}, {true, false, true}, true},
        {"one lottery car missing",
         {O::Lottery, O::Task, O::Lottery},
         {1, 1, -1},
         {true, true, false},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables are dropped first, then the store and the car list are rewritten for this
        // row. The first read below loads both together; a read in between would fix the old
        // shapes.
        Restart();
        store->DeleteAll();
        cars.Players.clear();
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            cars.Players.push_back(Car(c.kinds[i]));
            // An empty optional leaves the key absent, which is a different case from a stored 0.
            if (c.stored[i]) {
                store->SetInt("Player" + std::to_string(i), *c.stored[i]);
            }
        }
        EXPECT_EQ(SeveCtrl::PlayerCar(), c.owned);
        EXPECT_EQ(SeveCtrl::IsHaveAllLotteryCars(), c.allLottery);
    }
}

// Saving must not be skipped because the table already holds the value. The second save of 50 has
// to replace the 99 in the store.
TEST_F(SaveWorld, EverySaveWritesTheStoreEvenWhenTheValueIsUnchanged) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 50);
    store->SetInt("Gold", 99); // the store differs behind the table's back
    SeveCtrl::SeveInfo(GameInfo::Gold, 50);
    EXPECT_EQ(store->GetInt("Gold"), 50);
}

// The last argument asks for a write to the store alone. The tables keep their old values, so
// running code sees the change after the next load.
TEST_F(SaveWorld, EditorWritesReachTheStoreAndTheTablesOnlyAfterARestart) {
    ASSERT_TRUE(SeveCtrl::Load());
    SeveCtrl::SeveInfo(GameInfo::Gold, 70, true);
    SeveCtrl::SeveInfoStr(GameInfoStr::CurrLevel, "1_1", true);
    SeveCtrl::SeveCar(2, true);
    SeveCtrl::SeveTheme(1, true);
    SeveCtrl::SeveLevel(1, 0, 2, true);
    SeveCtrl::SeveLookVideo(0, 2, true);
    SeveCtrl::SeveGift(1, 0, true);
    SeveCtrl::SeveRacingRecord(0, 1, 9, 2, 500, true);

    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 0);
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::CurrLevel], "0_0");
    EXPECT_FALSE(SeveCtrl::PlayerCar()[2]);
    EXPECT_FALSE(SeveCtrl::Theme()[1]);
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[1][0], 0);
    EXPECT_FALSE(SeveCtrl::LookVideos()[0][2]);
    EXPECT_FALSE(SeveCtrl::GiftInfo()[1][0]);
    EXPECT_FALSE(SeveCtrl::RacingRecord()[0][1].Pass);

    Restart();
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 70);
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::CurrLevel], "1_1");
    EXPECT_TRUE(SeveCtrl::PlayerCar()[2]);
    EXPECT_TRUE(SeveCtrl::Theme()[1]);
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[1][0], 2);
    EXPECT_TRUE(SeveCtrl::LookVideos()[0][2]);
    EXPECT_TRUE(SeveCtrl::GiftInfo()[1][0]);
    EXPECT_EQ(SeveCtrl::RacingRecord()[0][1], (SeveCtrl::MyRacingData{true, 9, 500, 2}));
}

// The whole text has to be a number: "12a" is not read as 12 but gives the no-time value, as do an
// empty text and an absent key.
TEST_F(SaveWorld, RacingTimeReadsItsTextOrTheNoTimeValue) {
    struct Case {
        const char* name;
        std::optional<std::string> text; ///< under "racingTime0_2"
        std::int64_t time;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, 9999999999},
        {"a time", "12345", 12345},
        {"not a number", "12a", 9999999999},
        {"empty", "", 9999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        store->DeleteKey("racingTime0_2");
        if (c.text) {
            store->SetString("racingTime0_2", *c.text);
        }
        EXPECT_EQ(SeveCtrl::RacingRecord()[0][2].Time, c.time);
    }
}

// Codes 0 to 3 are signs, 4 to 29 are A to Z and 30 to 55 are a to z. Code 54 is 54 - 30 = 24
// letters after a, which is y. A code outside the range gives a space, which a nickname must not
// contain.
TEST(RangeNick, GetASCLLMapsCodesToTheNicknameAlphabet) {
    struct Case {
        std::int32_t a;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "*"},  {1, "."},  {2, "?"},  {3, "@"},  {4, "A"},  {29, "Z"},
        {30, "a"}, {54, "y"}, {55, "z"}, {56, " "}, {-1, " "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RangeNick::GetASCLL(c.a), c.text) << c.a;
    }
}

TEST(RangeNick, RangeANickIsTwoToSevenCharactersOfTheAlphabetThatDifferBetweenInstalls) {
    std::string alphabet;
    for (std::int32_t a = 0; a <= 55; ++a) {
        alphabet += RangeNick::GetASCLL(a);
    }
    // Outside a scene the game time is 0, as at every first start: only the install tells
    // players apart.
    const auto nickOf = [&](const std::string& deviceId) {
        const fs::path dir = halvex_test::FreshTempDir("rangenick_" + deviceId.substr(0, 4));
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the next line reads it.
        std::ofstream(dir / OrvelBasic::Common::CommonTool::kDeviceIdFile) << deviceId << '\n';
        EXPECT_TRUE(OrvelBasic::Common::CommonTool::InitMachineID(dir));
        std::string longest;
        for (int round = 0; round < 30; ++round) {
            // The upper bound is exclusive: 2 and 8 allow lengths 2 to 7.
            const std::string nick = RangeNick::RangeANick(2, 8);
            EXPECT_GE(nick.size(), 2u);
            EXPECT_LE(nick.size(), 7u);
            EXPECT_EQ(nick.find_first_not_of(alphabet), std::string::npos) << nick;
            // The clock picks only the length; the characters stay the install's own.
            const std::string& shorter = nick.size() < longest.size() ? nick : longest;
            const std::string& longer = nick.size() < longest.size() ? longest : nick;
            // The shorter name must be the beginning of the longer one. After "Ab" and "AbQz" the
            // longest is "AbQz", and a following "AbQ" has to match its first three characters.
            EXPECT_EQ(longer.substr(0, shorter.size()), shorter);
            longest = longer;
        }
        return longest;
    };
    const std::string a = nickOf("0123456789abcdef0123456789abcdef");
    const std::string b = nickOf("fedcba9876543210fedcba9876543210");
    // Two characters are the least that a nickname has, so this part can be compared whatever
    // lengths came up.
    EXPECT_NE(a.substr(0, 2), b.substr(0, 2)) << a << " / " << b;
}

TEST_F(SaveWorld, DevelopmentResetLeavesFiveKeysForTheNextStart) {
    ASSERT_TRUE(SeveCtrl::Load());
    SeveCtrl::SeveInfo(GameInfo::Gold, 900);
    SeveCtrl::SeveCar(3);
    const std::string nick = SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName];

    // The reset empties the store and then writes five starting values, while the tables in memory
    // keep the old game until a restart.
    SeveCtrl::ClearAllInfo();
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 900); // memory untouched
    EXPECT_TRUE(SeveCtrl::PlayerCar()[3]);
    EXPECT_EQ(store->Count(), 5u);
    EXPECT_EQ(store->GetInt("Player0"), 1);
    EXPECT_EQ(store->GetInt("TheMe0"), 1);
    EXPECT_EQ(store->GetInt("TheKey"), 5);
    EXPECT_EQ(store->GetString("MaxLevelPass"), "0_0");
    EXPECT_TRUE(engine::ParseTicks(store->GetString("LastKeyTime")));

    Restart();
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TheKey], 5); // the key clock is set, so no 20
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 0);
    EXPECT_EQ(SeveCtrl::PlayerCar(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(SeveCtrl::Theme(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName].empty()); // a new random one
}

// These resets overwrite saved entries with 0 instead of removing them. Car 0 and theme 0 are left
// at 1.
TEST_F(SaveWorld, PartialResetsWriteZerosAndLeaveTheTables) {
    ASSERT_TRUE(SeveCtrl::Load());
    for (std::int32_t i = 0; i < 4; ++i) {
        SeveCtrl::SeveCar(i);
    }
    SeveCtrl::SeveTheme(0);
    SeveCtrl::SeveTheme(2);
    SeveCtrl::SeveLevel(1, 1, 3);
    SeveCtrl::SeveGift(0, 1);
    LogCapture log;
    SeveCtrl::ClearAllCarInfo();
    SeveCtrl::ClearAllThemeInfo();
    SeveCtrl::ClearAllLeveStar();
    SeveCtrl::ClearAllGift();
    // One line for the four resets together, so just one of them reports its success.
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"成功"});
    EXPECT_EQ(SeveCtrl::PlayerCar(), std::vector<bool>(4, true));
    EXPECT_EQ(store->GetInt("Player0"), 1); // car 0 and theme 0 stay
    EXPECT_EQ(store->GetInt("TheMe0"), 1);
    EXPECT_EQ(store->GetInt("Player3"), 0);
    EXPECT_EQ(store->GetInt("TheMe2"), 0);

    Restart();
    EXPECT_EQ(SeveCtrl::PlayerCar(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(SeveCtrl::Theme(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(SeveCtrl::AllStar(), 0);
    EXPECT_EQ(SeveCtrl::GiftInfo()[0][1], false);
}

TEST_F(SaveWorld, IndexesOutsideTheTablesAreRefusedWithoutWriting) {
    ASSERT_TRUE(SeveCtrl::Load());
    // Counted after the load, because the first start writes its own defaults.
    const std::size_t keys = store->Count();
    LogCapture log;
    // The index is one past the end, as the four cars are 0 to 3. The calls below do the same for
    // the other tables or use a negative index.
    SeveCtrl::SeveCar(4);
    SeveCtrl::SeveCar(-1, true);
    SeveCtrl::SeveTheme(3);
    SeveCtrl::SeveLevel(0, 3, 1);
    SeveCtrl::SeveLevel(2, 0, 1);
    SeveCtrl::SeveLookVideo(1, 2);
    SeveCtrl::SeveGift(1, 1);
    SeveCtrl::SeveRacingRecord(0, 3, 1, 0, 100);
    SeveCtrl::SeveRacingRecord(-1, 0, 1, true);
    // Nine refused calls give nine lines, one each, and that includes the call in editor mode.
    EXPECT_EQ(log.TakeTexts().size(), 9u);
    EXPECT_EQ(store->Count(), keys);
    EXPECT_EQ(SeveCtrl::PlayerCar().size(), 4u);
}

// Without a game controller there is no tuning to shape the tables, so reads give empty or zero
// values and the controller stays unloaded.
TEST_F(SaveWorld, UseBeforeTheTuningIsSetLoadsLater) {
    GameMain::Ins = nullptr;
    LogCapture log;
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TheKey], 0);
    EXPECT_TRUE(SeveCtrl::PlayerCar().empty());
    EXPECT_FALSE(SeveCtrl::IsLoaded());
    EXPECT_EQ(log.TakeTexts().size(), 1u); // reported once, not on every use

    GameMain::Ins = main;
    // The earlier access must not have fixed the empty state: this one loads properly and gives
    // the first-play value of 20 instead of 0.
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::TheKey], 20);
    EXPECT_TRUE(SeveCtrl::IsLoaded());
    EXPECT_EQ(SeveCtrl::PlayerCar().size(), 4u);
}

} // namespace
