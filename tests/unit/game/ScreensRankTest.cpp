// The rank screens from their shipped templates: the world rankings from the controller's cache
// (row limit, podium, pool, own row, values), the level ranking as it arrives or never does, the
// country screen's continents and the nickname screen. Requests go to a loopback server that
// records them.
#include "ScreenTestKit.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"
#include "game/screens/ARank.h"
#include "game/screens/UI_ChangeName.h"
#include "game/screens/UI_LevelRank.h"
#include "game/screens/UI_MyInfo.h"
#include "game/screens/UI_Rank.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using RankList = RankConnect::GameRankList;

// Scores fall as ranks rise, so the list is already in order: row 1 has 9999, row 2 has 9998. The
// names are padded with spaces to let tests see the trimming. The user's rank is set apart from
// the row count, so it may lie outside the list.
RankList MakeList(RankType type, int count, int userRank = 7) {
    RankList list;
    list.RankType = static_cast<std::int32_t>(type);
    for (int i = 1; i <= count; ++i) {
        list.list.push_back(
            {i, "  Player" + std::to_string(i) + " ", static_cast<float>(10000 - i), i % 30, ""});
    }
    list.UserRank = userRank;
    list.UserNickName = "Me";
    list.UserNum = 6543;
    list.UserCountryID = 16;
    return list;
}

class RankScreens : public halvex_test::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        UseShipped({"UI_Rank", "UI_RacingRank", "UI_MyInfo", "UI_ChangeName"});
        UseStandIns({"UI_Hall", "UI_Racing"});
        const std::filesystem::path flags =
            std::filesystem::path(HALVEX_SOURCE_DIR) / "assets" / "Assets/Zandor/Resources/Texture/Country";
        // copy_file does not create folders, so the target must exist before the flags are copied
        // into the test's own asset tree.
        std::filesystem::create_directories(assetsDir / "Assets/Zandor/Resources/Texture/Country");
        for (const auto& entry : std::filesystem::directory_iterator(flags)) {
            std::filesystem::copy_file(entry.path(), assetsDir / "Assets/Zandor/Resources/Texture/Country" /
                                                         entry.path().filename());
        }
        // Requests go to the fixture's loopback server. RankConnect is built on this NetMgr by
        // reference, so the NetMgr has to be created first and released last.
        net = std::make_unique<OrvelBasic::Common::NetMgr>(http.Base() + "/gamestatic.asmx/GameStaticData");
        rank = std::make_unique<RankConnect>(*net);
        main->RankConnect = rank.get();
        // Two chapters of four races make the records the level ranking tests use, [0][0] and
        // [1][2], valid places.
        racing.Racing.resize(2);
        for (ARacUnits& units : racing.Racing) {
            units.Levels.resize(4);
        }
        ASSERT_TRUE(SeveCtrl::Load());
    }
    void TearDown() override {
        // Screens are closed, and given a frame to go, while the rank connection they use still
        // exists. Only then is the pointer in `main` cleared and the connection released, before
        // the NetMgr it refers to. The manager is checked because TearDown also runs after a SetUp
        // that stopped early.
        if (mgr) {
            mgr->CloseAll(true);
            Frames(1);
        }
        main->RankConnect = nullptr;
        ScreenScene::TearDown();
        rank.reset();
        net.reset();
    }

    template <class T>
    T* Open(const char* path) {
        auto* screen = mgr->CreateUIByPath<T>(path);
        EXPECT_NE(screen, nullptr) << path;
        return screen;
    }
    /// Frames until the world ranking has finished clearing and filling its list.
    void Settle(UI_Rank& screen) {
        // The first frames let a load get under way before its flag is polled. The loop is
        // bounded, so a load that never ends fails the check below instead of hanging the run. A
        // failed ASSERT leaves only this helper, not the test that called it.
        Frames(3);
        for (int i = 0; i < 400 && screen.Loading(); ++i) {
            Frames(1, 0.05);
        }
        ASSERT_FALSE(screen.Loading());
    }
    // The label is chosen by a pointer to member, so one helper reads names, ranks or scores from
    // the same rows. A row that no longer exists gives a marker text, which keeps the other
    // positions in place.
    static std::vector<std::string> Column(const std::vector<engine::Ref<ARank>>& rows,
                                           engine::Ref<engine::Text> ARank::*label) {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            out.push_back(row ? ((*row).*label)->text() : "<gone>");
        }
        return out;
    }

    // The marks come back in tab order, so comparing the whole list also proves that the other
    // tabs are unmarked.
    static std::vector<bool> ActiveMarks(const UI_Rank& screen) {
        std::vector<bool> marks;
        for (const auto& mark : screen.TabMarks) {
            marks.push_back(mark && mark->activeSelf());
        }
        return marks;
    }

    // Members are destroyed in reverse order, so even without TearDown the connection would go
    // before the NetMgr, and the NetMgr before the server.
    halvex_test::LoopbackHttp http;
    std::unique_ptr<OrvelBasic::Common::NetMgr> net;
    std::unique_ptr<RankConnect> rank;
};

TEST_F(RankScreens, WorldRankingShowsAtMostFiftyRowsWithThePodiumAndTheOwnRow) {
    // The own rank 998 lies far outside the 50 rows, yet it must show as a number; the next test
    // shows that 999 does not.
    main->ScoreList = MakeList(RankType::Score, 80, 998);
    auto* screen = Open<UI_Rank>("UI/UI_Rank");
    Settle(*screen);

    const auto& rows = screen->ShownRows();
    ASSERT_EQ(rows.size(), RankScreen::MaxRows) << "an 80-entry list shows its first 50";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(&rows[i]->gameObject(), screen->Ranks[i].Get()) << "rank " << i + 1 << " is a podium row";
    }
    // Index 3 is rank 4, the first row after the podium.
    EXPECT_EQ(Column(rows, &ARank::Nick)[3], "Player4") << "nicknames are trimmed";
    EXPECT_EQ(Column(rows, &ARank::Rank)[49], "50");
    EXPECT_EQ(Column(rows, &ARank::ScoreOrStar)[0], "9999");
    // Index 4 is rank 5, and MakeList gives it country 5 % 30 = 5.
    EXPECT_EQ(rows[4]->CountyrNum(), 5);
    EXPECT_NE(rows[4]->Country->sprite(), nullptr) << "the row shows its flag";
    // Rows stack downward in list order.
    auto y = [&](std::size_t i) {
        return static_cast<engine::RectTransform&>(rows[i]->transform()).AnchoredPosition().y;
    };
    // A greater y is higher on the screen. One pair is compared inside the podium and one among
    // the rows below it.
    EXPECT_GT(y(0), y(1));
    EXPECT_GT(y(3), y(4));

    ARank& mine = *screen->MyRank;
    EXPECT_TRUE(mine.gameObject().activeInHierarchy());
    EXPECT_EQ(mine.Rank->text(), "998");
    EXPECT_EQ(mine.Nick->text(), "Me");
    EXPECT_EQ(mine.ScoreOrStar->text(), "6543");
    EXPECT_EQ(mine.CountyrNum(), 16);
    EXPECT_FALSE(screen->Mask->activeSelf()) << "the blocker goes once the rows are in";
}

TEST_F(RankScreens, SwitchingListsReusesThePooledRowsAndRacingValuesReadAsTimes) {
    main->ScoreList = MakeList(RankType::Score, 20);
    main->StarList = MakeList(RankType::Star, 8);
    main->AllRacingList = MakeList(RankType::Racing, 30, 999);
    auto* screen = Open<UI_Rank>("UI/UI_Rank");
    Settle(*screen);
    // The three podium rows are part of the screen, so a list of 20 needs 20 - 3 = 17 copies.
    EXPECT_EQ(screen->MadeRows(), 17u) << "ranks 4 to 20 are copies of the template";

    ASSERT_TRUE(driver->Press("btn_Challenge"));
    // This is checked before any frame runs: the press itself must raise the blocker and clear the
    // old value, so the previous list's score is never shown under the new tab.
    EXPECT_TRUE(screen->Mask->activeSelf());
    EXPECT_EQ(screen->MyRank->ScoreOrStar->text(), "");
    Settle(*screen);
    EXPECT_EQ(screen->CurrType(), RankType::Star);
    EXPECT_EQ(ActiveMarks(*screen), (std::vector<bool>{false, true, false})) << "the chosen tab is marked";
    EXPECT_EQ(screen->ShownRows().size(), 8u);
    // Eight rows are the podium and 5 copies, which leaves 17 - 5 = 12 in the pool.
    EXPECT_EQ(screen->PooledRows(), 12u) << "the rows not on show wait in the pool";

    ASSERT_TRUE(driver->Press("btn_Racing"));
    Settle(*screen);
    EXPECT_EQ(screen->ShownRows().size(), 30u);
    // Thirty rows need 27 copies: the 17 already made are used again and 10 are added.
    EXPECT_EQ(screen->MadeRows(), 27u) << "only rows beyond the largest list shown are made";
    // The same number reads as a plain score in the other lists; here 9999 hundredths are 99.99 s,
    // so one minute and 39.99.
    EXPECT_EQ(screen->ShownRows()[0]->ScoreOrStar->text(), "01:39.99") << "9999 hundredths";
    EXPECT_EQ(screen->MyRank->ScoreOrStar->text(), "01:05.43") << "6543 hundredths";
    // A user rank of 999 is shown as this text in place of a number. The two spaces are part of
    // the text.
    EXPECT_EQ(screen->MyRank->Rank->text(), "Not on  the list");

    // Going back and forth between 20 and 30 rows must make no new copies, and it ends on the
    // shorter list, where surplus rows would show.
    for (const char* tab : {"btn_Endless", "btn_Racing", "btn_Endless"}) {
        ASSERT_TRUE(driver->Press(tab));
        Settle(*screen);
    }
    EXPECT_EQ(screen->MadeRows(), 27u);
    EXPECT_EQ(screen->ShownRows().size(), 20u);
    // Every row of the list is on show once: none left behind from the lists before.
    std::size_t active = 0;
    // The children of the list are counted directly, because ShownRows alone would not reveal an
    // active row that the screen had lost track of.
    for (int i = 0; i < screen->Parent->transform().ChildCount(); ++i) {
        active += screen->Parent->transform().GetChild(i)->gameObject().activeSelf() ? 1 : 0;
    }
    EXPECT_EQ(active, 20u);
}

TEST_F(RankScreens, WithoutACachedRankingTheListStaysEmptyAndTheBlockerGoes) {
    auto* screen = Open<UI_Rank>("UI/UI_Rank");
    Settle(*screen);
    EXPECT_TRUE(screen->ShownRows().empty());
    EXPECT_FALSE(screen->Mask->activeSelf());
    // With no list there is no own rank either, so the own row is hidden and not just left blank.
    EXPECT_FALSE(screen->MyRank->gameObject().activeSelf());

    ASSERT_TRUE(driver->Press("btn_Return"));
    Frames(10);
    EXPECT_FALSE(driver->IsOpen("UI/UI_Rank"));
    EXPECT_TRUE(driver->IsOpen("UI/UI_Hall"));
}

TEST_F(RankScreens, LevelRankingFillsWhenItArrivesAndSavesTheRank) {
    auto* screen = Open<UI_LevelRank>("UI/UI_RacingRank");
    // Chapter and race count from 0 here, while the reply below counts from 1: its chapter 2 and
    // level 3 are the same race, kept at [1][2].
    screen->Init(1, 2);
    Frames(10);
    EXPECT_FALSE(screen->Scrollview->activeSelf()) << "nothing before the ranking arrives";
    // The reply built below has no nickname for the user, so the own row's name has to come from
    // the saved one.
    SeveCtrl::SeveInfoStr(GameInfoStr::MyNickName, "Me");

    RankConnect::GameShadowChapterRankList data;
    // Times are hundredths: 7000 is 70 s and reads 01:10.00, 12345 is 123.45 s and reads 02:03.45.
    data.list = {{1, " Fast ", 6543}, {2, "Slow", 7000}, {3, "Slower", 8000}, {4, "Slowest", 12345}};
    data.UserRank = 2;
    data.GameScore = 7000;
    data.Chapter = 2;
    data.Level = 3;
    // Calling the callback by hand stands for the server's answer, so the test decides when the
    // ranking arrives.
    rank->ARankBack(data);
    for (int i = 0; i < 100 && !screen->Loaded(); ++i) {
        Frames(1, 0.05);
    }
    ASSERT_TRUE(screen->Loaded());
    EXPECT_TRUE(screen->Scrollview->activeSelf());
    EXPECT_EQ(Column(screen->ShownRows(), &ARank::Nick),
              (std::vector<std::string>{"Fast", "Slow", "Slower", "Slowest"}));
    EXPECT_EQ(Column(screen->ShownRows(), &ARank::ScoreOrStar),
              (std::vector<std::string>{"01:05.43", "01:10.00", "01:20.00", "02:03.45"}));
    EXPECT_EQ(screen->MyRank->Rank->text(), "2");
    EXPECT_EQ(screen->MyRank->Nick->text(), "Me");
    EXPECT_EQ(screen->MyRank->ScoreOrStar->text(), "01:10.00");
    EXPECT_EQ(SeveCtrl::RacingRecord()[1][2].Rank, 2) << "the server's rank of the race is kept";
}

TEST_F(RankScreens, LevelRankingThatNeverArrivesLeavesAnEmptyListAndReturnWorks) {
    auto* screen = Open<UI_LevelRank>("UI/UI_RacingRank");
    screen->Init(0, 0);
    Frames(40);
    EXPECT_TRUE(screen->ShownRows().empty());
    ASSERT_TRUE(driver->Press("btn_Return"));
    Frames(10);
    EXPECT_FALSE(driver->IsOpen("UI/UI_RacingRank"));
    EXPECT_TRUE(driver->IsOpen("UI/UI_Racing"));
    // The closed screen no longer listens: a late ranking reaches nobody.
    rank->ARankBack(RankConnect::GameShadowChapterRankList{});
    // The callback tests false once it has no listener, which shows that closing the screen took
    // its handler off.
    EXPECT_FALSE(rank->ARankBack);
}

TEST_F(RankScreens, CountryScreenShowsEachContinentsFlagsAndSendsThePick) {
    SeveCtrl::SeveInfo(GameInfo::Country, 5);
    // Both the saved country and the one to send start at 5, so a change to either can be told
    // from the other.
    rank->CountryID = 5;
    auto* screen = Open<UI_MyInfo>("UI/UI_MyInfo");
    Frames(10);
    // Flags are named by their place in the list, so the result compares directly with the
    // continent table, order included.
    auto shown = [&] {
        std::vector<int> numbers;
        for (std::size_t i = 0; i < screen->Countrys.size(); ++i) {
            if (screen->Countrys[i]->activeSelf()) {
                numbers.push_back(static_cast<int>(i));
            }
        }
        return numbers;
    };
    EXPECT_EQ(shown(), UI_MyInfo::C2C().at(0));
    for (int continent : {1, 2, 3, 4}) {
        ASSERT_TRUE(driver->Press("btn_Continent" + std::to_string(continent)));
        EXPECT_EQ(shown(), UI_MyInfo::C2C().at(continent)) << "continent " << continent;
        // The loop starts at continent 1, so label 0 is never the chosen one and gives the plain
        // colour to compare with.
        const engine::Color chosen = screen->Lables[static_cast<std::size_t>(continent)]->color();
        const engine::Color other = screen->Lables[0]->color();
        EXPECT_NE(chosen, other);
    }
    // The flags of continent 4 were on show just before, so an empty result also proves that they
    // were hidden.
    ASSERT_TRUE(driver->Press("btn_Continent2"));
    EXPECT_TRUE(shown().empty()) << "continent 2 has no flag";

    // Without a pick the country sent is 0; saving waits for the server.
    ASSERT_TRUE(driver->Press("btn_Sure"));
    EXPECT_EQ(rank->CountryID, 0);
    // The saved country still has its old 5 although 0 has gone into the request.
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Country], 5);
    Frames(10);
    EXPECT_FALSE(driver->IsOpen("UI/UI_MyInfo"));
    EXPECT_TRUE(driver->IsOpen("UI/UI_Hall"));

    // The first screen has closed, so its pointer must be replaced before it is used again.
    screen = Open<UI_MyInfo>("UI/UI_MyInfo");
    Frames(10);
    ASSERT_TRUE(driver->Press("btn_Continent3"));
    // A flag's button is named by its country number.
    ASSERT_TRUE(driver->Press("20"));
    EXPECT_EQ(screen->CurrCountryID(), 20);
    ASSERT_TRUE(driver->Press("btn_Sure"));
    EXPECT_EQ(rank->CountryID, 20);
}

TEST_F(RankScreens, NicknameScreenSendsATypedNameAndNothingForAnEmptyOne) {
    // A known old name makes a blank that was passed on visible.
    rank->NickName = "Old";
    auto* screen = Open<UI_ChangeName>("UI/UI_ChangeName");
    Frames(10);
    // A name of spaces only is treated like an empty one: nothing is sent and the screen stays
    // open for another go.
    for (const char* blank : {"", "   "}) {
        screen->Nick->SetText(blank);
        ASSERT_TRUE(driver->Press("btn_Sure"));
        Frames(10);
        EXPECT_EQ(rank->NickName, "Old") << "'" << blank << "' is not sent";
        EXPECT_TRUE(driver->IsOpen("UI/UI_ChangeName"));
    }
    screen->Nick->SetText(" Racer ");
    ASSERT_TRUE(driver->Press("btn_Sure"));
    // The name is trimmed before it is sent, and it is set by the press itself, before any frame
    // runs.
    EXPECT_EQ(rank->NickName, "Racer");
    Frames(10);
    EXPECT_FALSE(driver->IsOpen("UI/UI_ChangeName"));

    // A tap on the backdrop around the panel closes without a change.
    screen = Open<UI_ChangeName>("UI/UI_ChangeName");
    Frames(10);
    // The backdrop is found by name among this screen's own buttons and pressed directly, not
    // through the driver.
    for (engine::Button* button : screen->gameObject().GetComponentsInChildren<engine::Button>()) {
        if (button->name() == "btn_Mask") {
            button->Press();
        }
    }
    Frames(10);
    EXPECT_FALSE(driver->IsOpen("UI/UI_ChangeName"));
}

} // namespace
