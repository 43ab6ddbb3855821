// Two players of one game server through the rank screens: each changes nickname and country
// (saved once the server confirms, then shown in the hall), both finish the same race and upload
// a score and a star total, and then both show in the world rankings and the race's level ranking
// in the right order, with their values and flags. With HALVEX_SCREENSHOT_DIR set, the screens
// are pictured (HALVEX_SCREENSHOT_LANGUAGE picks "Chinese" or "English"). The failure paths: an
// empty nickname is not sent; without a server the rank screens show empty lists and lead back.

#include "TwoPlayerScenario.h"
#include "game/base/EventMessageArgs.h"
#include "game/net/RacNetCtrl.h"
#include "game/net/RankConnect.h"
#include "game/screens/ARank.h"
#include "game/screens/UI_ChangeName.h"
#include "game/screens/UI_Hall.h"
#include "game/screens/UI_LevelRank.h"
#include "game/screens/UI_MyInfo.h"
#include "game/screens/UI_Rank.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace halvex_test {
namespace {

struct Row {
    std::string rank, nick, value;
    std::int32_t country = -1; ///< -1: a row without a flag
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.rank << ", " << r.nick << ", " << r.value << ", " << r.country << "}";
}

Row RowOf(const ARank& a, bool flag) {
    return {a.Rank->text(), a.Nick->text(), a.ScoreOrStar->text(), flag ? a.CountyrNum() : -1};
}

class TwoPlayerRanks : public TwoPlayerScenario {
protected:
    Launch Game() {
        const char* language = std::getenv("HALVEX_SCREENSHOT_LANGUAGE");
        return Session(language ? language : "");
    }
    UI_Hall* Hall() { return Find<UI_Hall>(); }

    /// The hall's nickname button, the new name typed and confirmed: the server's answer is
    /// saved and shown in the hall.
    void ChangeNickname(const std::string& nick) {
        ASSERT_TRUE(Screens().Press("btn_ChangeNick"));
        ASSERT_TRUE(RunUntil([&] { return Find<UI_ChangeName>() != nullptr; }, 30));
        ASSERT_TRUE(Frames(30));
        Find<UI_ChangeName>()->Nick->SetText(nick);
        ASSERT_TRUE(Frames(2));
        Shot("nickname");
        ASSERT_TRUE(Screens().Press("btn_Sure"));
        ASSERT_TRUE(WaitFor([&] { return SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName] == nick; }, 10.0))
            << "the server never confirmed the nickname";
        ASSERT_TRUE(Frames(30));
        EXPECT_FALSE(Screens().IsOpen("UI/UI_ChangeName"));
        ASSERT_NE(Hall(), nullptr);
        EXPECT_EQ(TextOf(Hall()->Nick), nick);
    }
    /// The hall's flag, a continent, a flag and "btn_Sure": saved once the server confirms, and
    /// the hall shows the flag.
    void ChangeCountry(int continent, int country) {
        ASSERT_TRUE(Screens().Press("btn_Head"));
        ASSERT_TRUE(RunUntil([&] { return Find<UI_MyInfo>() != nullptr; }, 30));
        ASSERT_TRUE(Frames(40));
        EXPECT_EQ(Hall(), nullptr) << "the hall closes behind the country screen";
        ASSERT_TRUE(Screens().Press("btn_Continent" + std::to_string(continent)));
        ASSERT_TRUE(Screens().Press(std::to_string(country)));
        ASSERT_TRUE(Frames(5));
        Shot("country");
        const std::int32_t before = SeveCtrl::PlayerInfo()[GameInfo::Country];
        ASSERT_TRUE(Screens().Press("btn_Sure"));
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Country], before)
            << "nothing is saved before the server answers";
        ASSERT_TRUE(WaitFor([&] { return SeveCtrl::PlayerInfo()[GameInfo::Country] == country; }, 10.0))
            << "the server never confirmed the country";
        ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr && !Screens().IsOpen("UI/UI_MyInfo"); }, 60));
        ASSERT_TRUE(Frames(2));
        ASSERT_TRUE(Hall()->MyCountry && Hall()->MyCountry->sprite());
        EXPECT_EQ(Hall()->MyCountry->sprite().get(), FlagSprite(country).get())
            << "the hall shows the new flag";
    }
    static std::shared_ptr<engine::Sprite> FlagSprite(int country) {
        engine::Image probe;
        ARank::ShowFlag(probe, country);
        return probe.sprite();
    }
    /// The first race driven to its end and uploaded; its time in hundredths of a second.
    std::int64_t RaceAndUpload() {
        const int ended = Probe().Count(EventKey::SUCCESS);
        PostRun(EventKey::GAMESTAR, GameMain::GameMode::Racing, 0, 0);
        EXPECT_TRUE(RunUntilEvent(EventKey::SUCCESS, 6000, ended + 1)) << "the race never ended";
        auto* car = Main().CurrPlayer->GetComponent<PlayerCtrl>();
        const std::int64_t time = std::llround(car->fram * kFrameSeconds * 100);
        bool answered = false;
        Probe().Watch(
            [&](EventKey event, EventMessageArgs*) { answered = answered || event == EventKey::GRADEBACK; });
        Main().RacNetCtrl->SendRacRecord(1, 1, car->ID, time,
                                         GameMain::GetArray(PlayerCtrl::Run().CarRecord));
        EXPECT_TRUE(WaitFor([&] { return answered; }, 10.0)) << "the server never took the run";
        Probe().Watch({});
        return time;
    }
    /// Asks for the world rankings again until `done` holds for the cached ones.
    bool RefreshUntil(const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            Main().GetRank();
            if (WaitFor(done, 1.0)) {
                return true;
            }
        }
        return false;
    }
    std::vector<Row> Rows(const RankScreen& screen, bool flags) {
        std::vector<Row> rows;
        for (const auto& r : screen.ShownRows()) {
            rows.push_back(RowOf(*r, flags));
        }
        return rows;
    }
    /// Pictures the world ranking as a crowded server would fill it: two players are too few to
    /// show every kind of row.
    void PictureAFullList() {
        RankConnect::GameRankList crowd = *Main().ScoreList;
        const std::vector<std::string> names{"Nova",  "Kestrel", "Mika",  "Zhou Lei", "Ravi", "Ingrid",
                                             "Tomás", "Aiko",    "Lukas", "Olu",      "Sven", "Chen Yu"};
        crowd.list.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            crowd.list.push_back({static_cast<std::int32_t>(i + 1), names[i],
                                  98000.f - 7300.f * static_cast<float>(i),
                                  static_cast<std::int32_t>(1 + (i * 7) % 29), ""});
        }
        crowd.UserRank = 27;
        Main().ScoreList = crowd;
        ASSERT_TRUE(Screens().Press("btn_Rank"));
        ASSERT_TRUE(RunUntil([&] { return Find<UI_Rank>() != nullptr; }, 30));
        Settle(*Find<UI_Rank>());
        Shot("rank-full");
        ASSERT_TRUE(Screens().Press("btn_Return"));
        ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr && Find<UI_Rank>() == nullptr; }, 60));
    }
    void Settle(UI_Rank& screen) {
        ASSERT_TRUE(RunUntil([&] { return !screen.Loading(); }, 600));
        ASSERT_TRUE(Frames(20));
    }
};

TEST_F(TwoPlayerRanks, BothPlayersShowInTheWorldAndLevelRankingsWithTheirNamesAndFlags) {
    // Player one: named and flagged through the screens, a race, a score and a star total.
    ASSERT_TRUE(StartAs(Player::One, Game()));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(30));
    ChangeNickname("Alpha");
    ChangeCountry(1, 16);
    Main().RankConnect->SendRequest(500, RankType::Score);
    Main().RankConnect->SendRequest(12, RankType::Star);
    const std::int64_t timeOne = RaceAndUpload();
    Stop();

    // Player two, the same, with a higher score and fewer stars.
    ASSERT_TRUE(StartAs(Player::Two, Game()));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(30));
    ChangeNickname("Bravo");
    ChangeCountry(3, 2);
    Main().RankConnect->SendRequest(900, RankType::Score);
    Main().RankConnect->SendRequest(7, RankType::Star);
    const std::int64_t timeTwo = RaceAndUpload();
    Stop();

    // Player two comes back to the hall; the rankings it fetched hold both players.
    ASSERT_TRUE(StartAs(Player::Two, Game()));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(RefreshUntil([&] {
        return Main().ScoreList && Main().ScoreList->list.size() == 2 && Main().StarList &&
               Main().StarList->list.size() == 2 && Main().AllRacingList &&
               Main().AllRacingList->list.size() == 2;
    })) << "the world rankings never held both players";
    ASSERT_TRUE(Frames(10));

    ASSERT_TRUE(Screens().Press("btn_Rank"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Rank>() != nullptr; }, 30));
    UI_Rank* rank = Find<UI_Rank>();
    Settle(*rank);
    EXPECT_EQ(Hall(), nullptr) << "the hall closes behind the world ranking";
    EXPECT_EQ(Rows(*rank, true), (std::vector<Row>{{"1", "Bravo", "900", 2}, {"2", "Alpha", "500", 16}}));
    EXPECT_EQ(RowOf(*rank->MyRank, true), (Row{"1", "Bravo", "900", 2}));
    EXPECT_EQ(rank->ShownRows()[0]->Country->sprite().get(), FlagSprite(2).get());
    Shot("rank-score");

    ASSERT_TRUE(Screens().Press("btn_Challenge"));
    Settle(*rank);
    EXPECT_EQ(Rows(*rank, true), (std::vector<Row>{{"1", "Alpha", "12", 16}, {"2", "Bravo", "7", 2}}));
    EXPECT_EQ(RowOf(*rank->MyRank, true), (Row{"2", "Bravo", "7", 2}));

    ASSERT_TRUE(Screens().Press("btn_Racing"));
    Settle(*rank);
    // One race each: the faster total first, equal ones by who got there first.
    const bool oneFirst = timeOne <= timeTwo;
    const Row one{oneFirst ? "1" : "2", "Alpha", GameMain::ChangeTime(timeOne), 16};
    const Row two{oneFirst ? "2" : "1", "Bravo", GameMain::ChangeTime(timeTwo), 2};
    EXPECT_EQ(Rows(*rank, true), oneFirst ? (std::vector<Row>{one, two}) : (std::vector<Row>{two, one}));
    EXPECT_EQ(RowOf(*rank->MyRank, true), two);
    Shot("rank-racing");

    ASSERT_TRUE(Screens().Press("btn_Return"));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr && Find<UI_Rank>() == nullptr; }, 60));
    if (std::getenv("HALVEX_SCREENSHOT_DIR")) {
        PictureAFullList();
    }

    // The race's level ranking, opened as the racing selection opens it.
    auto* level = Main().UIMgr->CreateUIByPath<UI_LevelRank>("UI/UI_RacingRank");
    ASSERT_NE(level, nullptr);
    level->Init(0, 0);
    // Frames of big pictures take long: the wait is for the screen's own second after the rows.
    ASSERT_TRUE(WaitFor([&] { return level->Loaded(); }, 60.0)) << "the level ranking never arrived";
    ASSERT_TRUE(Frames(20));
    const Row levelOne{one.rank, "Alpha", one.value, -1};
    const Row levelTwo{two.rank, "Bravo", two.value, -1};
    EXPECT_EQ(Rows(*level, false),
              oneFirst ? (std::vector<Row>{levelOne, levelTwo}) : (std::vector<Row>{levelTwo, levelOne}));
    EXPECT_EQ(RowOf(*level->MyRank, false), levelTwo);
    EXPECT_EQ(SeveCtrl::RacingRecord()[0][0].Rank, std::stoi(two.rank)) << "the race's rank is kept";
    Shot("rank-level");
    ASSERT_TRUE(Screens().Press("btn_Return"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_LevelRank>() == nullptr; }, 60));

    // A later country change reaches the cached rankings by itself: the rows show the new flag.
    // The level ranking led back to the racing selection; that one leads to the hall.
    ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Racing"); }, 60));
    ASSERT_TRUE(Frames(30));
    ASSERT_TRUE(Screens().Press("btn_Return"));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr && !Screens().IsOpen("UI/UI_Racing"); }, 60));
    ASSERT_TRUE(Frames(30));
    ChangeCountry(4, 8);
    ASSERT_TRUE(WaitFor([&] { return Main().ScoreList && Main().ScoreList->UserCountryID == 8; }, 10.0))
        << "the rankings were not fetched again after the change";
    ASSERT_TRUE(Screens().Press("btn_Rank"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Rank>() != nullptr; }, 30));
    Settle(*Find<UI_Rank>());
    EXPECT_EQ(Rows(*Find<UI_Rank>(), true),
              (std::vector<Row>{{"1", "Bravo", "900", 8}, {"2", "Alpha", "500", 16}}));
    EXPECT_EQ(Find<UI_Rank>()->MyRank->CountyrNum(), 8);
}

TEST_F(TwoPlayerRanks, AnEmptyNicknameIsNotSent) {
    ASSERT_TRUE(StartAs(Player::One, Game()));
    ASSERT_TRUE(RunUntil([&] { return Hall() != nullptr; }, 10));
    ASSERT_TRUE(Frames(30));
    const std::string before = SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName];
    const int changes = Probe().Count(EventKey::CHANGEINFO);
    ASSERT_TRUE(Screens().Press("btn_ChangeNick"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_ChangeName>() != nullptr; }, 30));
    ASSERT_TRUE(Frames(30));
    for (const char* blank : {"", "  "}) {
        Find<UI_ChangeName>()->Nick->SetText(blank);
        ASSERT_TRUE(Screens().Press("btn_Sure"));
        ASSERT_FALSE(WaitFor([&] { return Probe().Count(EventKey::CHANGEINFO) > changes; }, 1.0))
            << "'" << blank << "'";
        EXPECT_EQ(Main().RankConnect->NickName, before) << "nothing was sent";
        EXPECT_TRUE(Screens().IsOpen("UI/UI_ChangeName")) << "the screen waits for a name";
    }
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName], before);
}

/// A game whose server never answers: a loopback port that nothing listens on.
class UnreachableServer : public ScreenScenario {
protected:
    static std::string DeadAddress() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port = ntohs(addr.sin_port);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return "http://127.0.0.1:" + std::to_string(port);
    }
};

TEST_F(UnreachableServer, RankScreensShowEmptyListsAndStillLeadBack) {
    Launch launch = Session();
    launch.server = DeadAddress();
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Hall>() != nullptr; }, 10));
    ASSERT_TRUE(Frames(60));
    ASSERT_FALSE(Main().ScoreList) << "no ranking came";

    // No cached world ranking: an empty list, and the blocker goes.
    ASSERT_TRUE(Screens().Press("btn_Rank"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Rank>() != nullptr; }, 30));
    UI_Rank* rank = Find<UI_Rank>();
    ASSERT_TRUE(RunUntil([&] { return !rank->Loading(); }, 300));
    EXPECT_TRUE(rank->ShownRows().empty());
    EXPECT_FALSE(Shown(rank->Mask));
    ASSERT_TRUE(Screens().Press("btn_Racing"));
    ASSERT_TRUE(RunUntil([&] { return !rank->Loading(); }, 300));
    EXPECT_TRUE(rank->ShownRows().empty());
    ASSERT_TRUE(Screens().Press("btn_Return"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Hall>() != nullptr && Find<UI_Rank>() == nullptr; }, 60));

    // The level ranking never arrives: the list stays empty and "btn_Return" leaves.
    auto* level = Main().UIMgr->CreateUIByPath<UI_LevelRank>("UI/UI_RacingRank");
    ASSERT_NE(level, nullptr);
    level->Init(0, 0);
    ASSERT_FALSE(WaitFor([&] { return level->Loaded(); }, 2.0));
    EXPECT_TRUE(level->ShownRows().empty());
    EXPECT_FALSE(Shown(level->Scrollview));
    ASSERT_TRUE(Screens().Press("btn_Return"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_LevelRank>() == nullptr; }, 60));
}

} // namespace
} // namespace halvex_test
