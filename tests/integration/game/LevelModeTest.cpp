// The level mode through its screens, as taps on them: a new player's first launch straight into
// the tutorial level, the level selection with its locks and keys, passing a level, the key
// prompt paid by a rewarded video, the chapter star pop-up and its gift, and a failed level of a
// late chapter offering its teaching video, watched in the viewer and leading back to the level.

#include "GameApp.h"
#include "ScreenScenario.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/RankConnect.h"
#include "game/net/WebChannel.h"
#include "game/screens/GiftCtrl.h"
#include "game/screens/SelectLevel.h"
#include "game/screens/UI_ADSTip.h"
#include "game/screens/UI_ADVideo.h"
#include "game/screens/UI_Award.h"
#include "game/screens/UI_Level.h"
#include "game/screens/UI_LevelPlay.h"
#include "game/screens/UI_Look.h"
#include "game/screens/UI_USS.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/AutoDriver.h"
#include "game/world/StarCtrl.h"
#include "server/LocalServer.h"

#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace halvex_test {
namespace {

class LevelMode : public ScreenScenario {
protected:
    /// A returning player with `keys` keys whose key clock started now, at the frontier `pass`,
    /// last choosing `current`.
    Launch Player(std::int32_t keys, const std::string& pass, const std::string& current) {
        Launch launch = Session();
        launch.saved = {{GameInfo::TheKey, keys}};
        launch.savedText = {{GameInfoStr::MaxLevelPass, pass},
                            {GameInfoStr::CurrLevel, current},
                            {GameInfoStr::LastKeyTime, std::to_string(engine::DateTime::Now().ticks)}};
        return launch;
    }

    UI_LevelPlay* LevelPlay() { return Find<UI_LevelPlay>(); }
    UI_Level* Selection() { return Find<UI_Level>(); }

    std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }
    std::string Text(GameInfoStr key) { return SeveCtrl::PlayerInfoStr()[key]; }

    /// The level button of chapter `units`, level `num` on the selection's pages.
    SelectLevel* Button(std::int32_t units, int num) {
        for (SelectLevel* b : App().scene().FindObjectsOfType<SelectLevel>()) {
            if (b->Units == units && b->Num == num && !b->gameObject().IsDestroying()) {
                return b;
            }
        }
        return nullptr;
    }
    /// Taps a level button's open face (or, for a locked one, where its lock is).
    bool Tap(SelectLevel& button) {
        engine::GameObject* face = Shown(button.Open) ? button.Open.Get() : button.Close.Get();
        return face && engine::UIDriver(App().scene()).Press(face->name(), &button.gameObject());
    }
    /// The hall's "levels" button, then the selection's opening slide.
    void OpenSelection() {
        ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Hall"); }, 10));
        ASSERT_TRUE(Frames(2));
        ASSERT_TRUE(Screens().Press("btn_StartEndless"));
        ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr; }, 10));
        ASSERT_TRUE(Frames(40));
        EXPECT_FALSE(Screens().IsOpen("UI/UI_Hall"));
    }
    /// Drives the level to its finish, reading each tutorial page that stops the run.
    void DriveToTheFinish(int maxFrames = 3000) {
        const int before = Probe().Count(EventKey::SUCCESS);
        for (int frame = 0; frame < maxFrames && Probe().Count(EventKey::SUCCESS) == before; ++frame) {
            if (Screens().ScreenWith("Next") && engine::Time::TimeScale() == 0) {
                ASSERT_TRUE(Screens().Press("Next"));
            }
            ASSERT_TRUE(Frames(1));
            ASSERT_EQ(Probe().Count(EventKey::GAMEOVER), 0) << "the car crashed";
        }
        ASSERT_GT(Probe().Count(EventKey::SUCCESS), before) << "the level was not finished";
        ASSERT_TRUE(Frames(30));
    }
};

TEST_F(LevelMode, AFirstLaunchGoesStraightIntoTheTutorialLevelAndPassingItPaysKeys) {
    Launch launch = Session();
    launch.returningPlayer = false;
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return LevelPlay() != nullptr; }, 10));
    ASSERT_TRUE(Frames(5));
    EXPECT_TRUE(Screens().IsOpen("UI/UI_LevelPlay"));
    EXPECT_FALSE(Screens().IsOpen("UI/UI_Hall"));
    EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Level);
    EXPECT_EQ(Main().CurrUnits, 0);
    EXPECT_EQ(Main().CurrLevel, 0);
    UI_LevelPlay* play = LevelPlay();
    EXPECT_TRUE(Shown(play->Teach)) << "the tutorial pages";
    EXPECT_TRUE(Screens().ScreenWith("Next")) << "its first page";
    Shot("level-first-launch");
    const std::int32_t keys = Keys();
    EXPECT_EQ(TextOf(play->TiLi), std::to_string(keys));
    EXPECT_EQ(Text(GameInfoStr::MaxLevelPass), "0_0");

    DriveToTheFinish();
    EXPECT_TRUE(Shown(play->Win));
    EXPECT_EQ(Text(GameInfoStr::MaxLevelPass), "0_1");
    EXPECT_EQ(Keys(), keys + 2) << "the level's key and the first pass's bonus in the first chapter";
    EXPECT_EQ(TextOf(play->Award), "+1");
    EXPECT_FALSE(Shown(play->Return)) << "the first levels lead on, not back";
    EXPECT_TRUE(Shown(play->Next));
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[0][0], Main().GetStarNum);
    Shot("level-win");

    // The next level costs a key and starts on the same screen.
    ASSERT_TRUE(Screens().Press("btn_NextPass"));
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(Main().CurrLevel, 1);
    EXPECT_EQ(Keys(), keys + 1);
    EXPECT_FALSE(Shown(play->Win));
    EXPECT_EQ(LevelPlay(), play);
}

TEST_F(LevelMode, TheSelectionLocksLevelsChargesAKeyAndPassingAnOldLevelLeadsBackToIt) {
    ASSERT_TRUE(Start(Player(3, "1_4", "1_0")));
    // Stars won before: 11 of chapter 1, one short of its first gift (4 big stars).
    SeveCtrl::SeveLevel(1, 0, 3);
    SeveCtrl::SeveLevel(1, 2, 3);
    SeveCtrl::SeveLevel(1, 3, 3);
    SeveCtrl::SeveLevel(1, 4, 2);
    OpenSelection();
    UI_Level* selection = Selection();
    EXPECT_EQ(TextOf(selection->Key), "3/" + std::to_string(Main().GameSetting->MaxKey));
    EXPECT_EQ(Main().CurrUnits, 1) << "the list opens on the chapter last chosen";
    Shot("level-selection-open");

    // A locked level does nothing.
    SelectLevel* locked = Button(1, 5);
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(Shown(locked->Open));
    EXPECT_TRUE(Shown(locked->Close));
    Tap(*locked);
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(Probe().Count(EventKey::GAMESTAR), 0);
    EXPECT_EQ(Keys(), 3);

    // An open one costs a key and starts on the level play screen.
    SelectLevel* open = Button(1, 1);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(Tap(*open));
    ASSERT_TRUE(RunUntil([&] { return LevelPlay() != nullptr && Selection() == nullptr; }, 30));
    EXPECT_EQ(Probe().Count(EventKey::GAMESTAR), 1);
    EXPECT_EQ(Keys(), 2);
    EXPECT_EQ(Text(GameInfoStr::CurrLevel), "1_1");
    EXPECT_EQ(Main().CurrUnits, 1);
    EXPECT_EQ(Main().CurrLevel, 1);
    ASSERT_TRUE(Frames(250));
    Shot("level-run");

    // Passing a level behind the frontier pays its key only and points the selection past it.
    UI_LevelPlay* play = LevelPlay();
    DriveToTheFinish();
    EXPECT_TRUE(Shown(play->Win));
    EXPECT_TRUE(Shown(play->Return));
    EXPECT_EQ(Keys(), 3);
    EXPECT_EQ(Text(GameInfoStr::MaxLevelPass), "1_4");
    EXPECT_EQ(Text(GameInfoStr::CurrLevel), "1_2");
    const std::int32_t won = Main().GetStarNum;
    ASSERT_GE(won, 1) << "the driver picks up the level's stars";
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[1][1], won) << "a pass stores its stars at once";

    // Leaving a level of chapter 1 opens the selection.
    ASSERT_TRUE(Screens().Press("btn_Back"));
    ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr && LevelPlay() == nullptr; }, 30));
    ASSERT_TRUE(Frames(40));

    // The chapter's stars now reach its first gift, which opens and pays.
    ASSERT_TRUE(Screens().Press("btn_USS"));
    ASSERT_TRUE(RunUntil([&] { return Find<GiftCtrl>() != nullptr; }, 200)) << "the chapter's stars";
    GiftCtrl* gifts = Find<GiftCtrl>();
    EXPECT_TRUE(gifts->Flying()) << "the pass's new stars fly in";
    ASSERT_TRUE(RunUntil([&] { return !gifts->Flying(); }, 600));
    ASSERT_TRUE(Frames(10));
    ASSERT_FALSE(gifts->GiftBtns.empty());
    ASSERT_TRUE(gifts->GiftBtns[0] && gifts->GiftBtns[0]->gameObject().activeInHierarchy());
    Shot("star-popup");
    const std::int32_t gold = SeveCtrl::PlayerInfo()[GameInfo::Gold];
    ASSERT_TRUE(engine::UIDriver(App().scene()).Press(gifts->GiftBtns[0]->name(), &gifts->gameObject()));
    ASSERT_TRUE(RunUntil([&] { return Screens().IsOpen("UI/UI_Award"); }, 30));
    EXPECT_EQ(UI_Award::Run().AwardLogoType, 2);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], gold + Main().LevelSetting->Units[1].Gifts[0].NumOrID);
    EXPECT_TRUE(SeveCtrl::GiftInfo()[1][0]);
}

TEST_F(LevelMode, TheStarPopUpBooksTheStarsOfALostTry) {
    ASSERT_TRUE(Start(Player(3, "1_4", "1_1")));
    OpenSelection();
    SelectLevel* level = Button(1, 1);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(Tap(*level));
    ASSERT_TRUE(RunUntil([&] { return LevelPlay() != nullptr; }, 30));
    ASSERT_TRUE(RunUntil([&] { return Main().GetStarNum >= 1; }, 2000)) << "no star picked up";
    const std::int32_t taken = Main().GetStarNum;
    CrashTheCar();
    EXPECT_TRUE(Shown(LevelPlay()->Lose));
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[1][1], 0) << "a lost try stores nothing";
    ASSERT_TRUE(Screens().Press("btn_Back"));
    ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr; }, 30));
    ASSERT_TRUE(Frames(40));

    const std::int32_t allStars = SeveCtrl::AllStar();
    ASSERT_TRUE(Screens().Press("btn_USS"));
    ASSERT_TRUE(RunUntil([&] { return Find<GiftCtrl>() != nullptr; }, 200));
    ASSERT_TRUE(Frames(150)); // the booked stars fly into the chapter's big stars
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[1][1], Main().GetStarNum);
    EXPECT_GE(Main().GetStarNum, taken);
    EXPECT_EQ(SeveCtrl::AllStar(), allStars + Main().GetStarNum);
    EXPECT_EQ(TextOf(Find<UI_USS>()->AllStar), std::to_string(SeveCtrl::AllStar()));
}

/// The game server's logic in this process at an address of its own, counting the star uploads
/// it receives.
class StarCountingServer final : public OrvelBasic::Common::LocalEndpoint {
public:
    static constexpr const char* kOrigin = "http://star-count.invalid";

    StarCountingServer() {
        std::string error;
        m_server = halvex::server::LocalServer::Open({}, error);
        EXPECT_NE(m_server, nullptr) << error;
        OrvelBasic::Common::WebChannel::MountLocal(kOrigin, this);
    }
    ~StarCountingServer() override { OrvelBasic::Common::WebChannel::MountLocal(kOrigin, nullptr); }
    StarCountingServer(const StarCountingServer&) = delete;
    StarCountingServer& operator=(const StarCountingServer&) = delete;

    Answer Serve(bool post, const std::string& target, const OrvelBasic::Common::Bytes& body) override {
        // A level mode run uploads no score: every ranking upload here is a star total.
        if (target.ends_with("GameStaticData20005")) {
            ++uploads;
        }
        const halvex::server::Reply reply = m_server->Handle(
            post, target, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        return {reply.status, OrvelBasic::Common::Bytes(reply.body.begin(), reply.body.end())};
    }

    int uploads = 0;

private:
    std::unique_ptr<halvex::server::LocalServer> m_server;
};

TEST_F(LevelMode, ANewBestCountsItsStarsOnceInTheTotalAndTheStarRankingAndAReplayBooksNothing) {
    StarCountingServer server;
    Launch launch = Player(3, "1_4", "1_1");
    launch.server = StarCountingServer::kOrigin;
    ASSERT_TRUE(Start(launch));
    SeveCtrl::SeveLevel(1, 0, 2);
    SeveCtrl::AllStar() = 2;
    OpenSelection();
    const auto passLevel11 = [&] {
        SelectLevel* level = Button(1, 1);
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(Tap(*level));
        ASSERT_TRUE(RunUntil([&] { return LevelPlay() != nullptr && Selection() == nullptr; }, 30));
        DriveToTheFinish();
        ASSERT_TRUE(Shown(LevelPlay()->Win));
    };
    const auto backAndOpenStars = [&] {
        ASSERT_TRUE(Screens().Press("btn_Back"));
        ASSERT_TRUE(RunUntil([&] { return Selection() != nullptr && LevelPlay() == nullptr; }, 30));
        ASSERT_TRUE(Frames(40));
        ASSERT_TRUE(Screens().Press("btn_USS"));
        ASSERT_TRUE(RunUntil([&] { return Find<UI_USS>() && Find<UI_USS>()->Ready(); }, 200));
    };
    const auto closeStars = [&] {
        ASSERT_TRUE(RunUntil([&] { return Find<GiftCtrl>() && !Find<GiftCtrl>()->Flying(); }, 600));
        ASSERT_TRUE(Screens().Press("btn_Return"));
        ASSERT_TRUE(RunUntil([&] { return !Screens().IsOpen("UI/UI_USS"); }, 30));
        ASSERT_TRUE(Frames(10));
    };

    passLevel11();
    const std::int32_t won = Main().GetStarNum;
    ASSERT_GE(won, 1) << "the driver picks up the level's stars";
    EXPECT_EQ(SeveCtrl::AllStar(), 2 + won) << "counted when the pass ends";
    ASSERT_TRUE(WaitFor([&] { return server.uploads >= 1; }, 10.0)) << "the new total was never sent";

    // The pop-up flies the pass's stars in without counting them again, once.
    backAndOpenStars();
    EXPECT_TRUE(Find<GiftCtrl>()->Flying());
    EXPECT_EQ(TextOf(Find<UI_USS>()->AllStar), std::to_string(2 + won));
    ASSERT_TRUE(Frames(12));
    Shot("star-popup-new-stars");
    closeStars();
    ASSERT_TRUE(Screens().Press("btn_USS"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_USS>() && Find<UI_USS>()->Ready(); }, 200));
    EXPECT_FALSE(Find<GiftCtrl>()->Flying()) << "shown once";
    closeStars();
    EXPECT_EQ(SeveCtrl::AllStar(), 2 + won);

    // The server's star ranking holds the new total.
    Main().StarList.reset();
    Main().RankConnect->SendQuest(RankType::Star);
    ASSERT_TRUE(WaitFor([&] { return Main().StarList.has_value(); }, 10.0));
    ASSERT_EQ(Main().StarList->list.size(), 1u);
    EXPECT_EQ(Main().StarList->list[0].Num, static_cast<float>(2 + won));

    // A replay winning no more stars books and sends nothing, at its end or in the pop-up.
    passLevel11();
    ASSERT_LE(Main().GetStarNum, won);
    backAndOpenStars();
    EXPECT_FALSE(Find<GiftCtrl>()->Flying());
    closeStars();
    ASSERT_TRUE(Frames(30));
    EXPECT_EQ(SeveCtrl::AllStar(), 2 + won);
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[1][1], won);
    EXPECT_EQ(server.uploads, 1) << "one upload, with the first pass's total";
}

TEST_F(LevelMode, WithoutKeysTheKeyPromptOpensAndAWatchedVideoPaysItsKeys) {
    Launch launch = Player(0, "1_4", "1_0");
    launch.autopilot = false;
    ASSERT_TRUE(Start(launch));
    OpenSelection();
    SelectLevel* open = Button(1, 0);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(Tap(*open));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_ADSTip>() != nullptr; }, 30));
    ASSERT_TRUE(Frames(30));
    EXPECT_EQ(Probe().Count(EventKey::GAMESTAR), 0) << "nothing starts without a key";
    EXPECT_TRUE(Screens().IsOpen("UI/UI_Level"));
    Shot("key-prompt");

    UI_ADSTip* prompt = Find<UI_ADSTip>();
    ASSERT_TRUE(WaitFor([&] { return prompt->Ad.isLoad; }, 10.0)) << "rule 0 never loaded";
    ASSERT_TRUE(Screens().Press("btn_LookADS"));
    WatchRewardedVideo();
    ASSERT_TRUE(WaitFor([&] { return Probe().Count(EventKey::KEYADSOVER) == 1; }, 10.0));
    EXPECT_EQ(Keys(), Main().GameSetting->ADSKey);
    ASSERT_TRUE(RunUntil([&] { return Find<UI_ADSTip>() == nullptr; }, 100)) << "the prompt closes";
    EXPECT_EQ(TextOf(Selection()->Key),
              std::to_string(Main().GameSetting->ADSKey) + "/" + std::to_string(Main().GameSetting->MaxKey));
}

TEST_F(LevelMode, ALostLevelOfALateChapterOffersItsTeachingVideoWhichLeadsBackToTheLevel) {
    ASSERT_TRUE(Start(Player(5, "4_0", "4_0")));
    OpenSelection();
    EXPECT_EQ(Main().CurrUnits, 4);
    SelectLevel* locked = Button(4, 1);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(Shown(locked->Close));
    SelectLevel* level = Button(4, 0);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(Tap(*level));
    ASSERT_TRUE(RunUntil([&] { return LevelPlay() != nullptr; }, 30));
    ASSERT_TRUE(Frames(120));

    // Lost: the lose panel with the teaching video offer of a chapter of index 4 or more.
    CrashTheCar();
    UI_LevelPlay* play = LevelPlay();
    EXPECT_TRUE(Shown(play->Lose));
    ASSERT_TRUE(play->Video);
    EXPECT_TRUE(play->Video->gameObject().activeInHierarchy());
    Shot("level-lose");
    ASSERT_TRUE(Screens().Press("btn_LookTeach"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_ADVideo>() != nullptr; }, 30));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    ASSERT_TRUE(Frames(30));
    Shot("teach-video-prompt");

    // The watched video unlocks the record, which plays in the viewer.
    ASSERT_TRUE(WaitFor([&] { return Find<UI_ADVideo>()->Ad.isLoad; }, 10.0)) << "rule 0 never loaded";
    ASSERT_TRUE(Screens().Press("btn_LookADS"));
    WatchRewardedVideo();
    ASSERT_TRUE(WaitFor([&] { return Find<UI_Look>() != nullptr; }, 10.0)) << "no viewer";
    EXPECT_TRUE(SeveCtrl::LookVideos()[4][0]);
    ASSERT_TRUE(RunUntil([&] { return LevelPlay() == nullptr; }, 30));
    EXPECT_GE(Probe().Count(EventKey::LOOKVIDEOBACK), 1);
    ASSERT_TRUE(Frames(300));
    Shot("teach-viewer");
    UI_Look* look = Find<UI_Look>();
    ASSERT_TRUE(RunUntil([&] { return Shown(look->Over); }, 4000)) << "the replay never ended";
    ASSERT_TRUE(Frames(10));

    // From its end panel the player plays the level again.
    ASSERT_TRUE(Screens().Press("btn_GoBack"));
    ASSERT_TRUE(RunUntil([&] { return LevelPlay() != nullptr && Find<UI_Look>() == nullptr; }, 30));
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Level);
    EXPECT_EQ(Main().CurrUnits, 4);
    EXPECT_EQ(Main().CurrLevel, 0);
    EXPECT_NE(Main().CurrPlayer.Get(), nullptr) << "a car for the new try";
    EXPECT_TRUE(Shown(LevelPlay()->Look)) << "the video stays unlocked for this level";
}

} // namespace
} // namespace halvex_test
