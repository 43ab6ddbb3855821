// The level play screen, opened through the screen manager headless from its shipped template and
// driven by button name and bus events: keys and progress of a pass, the costs of the next try,
// the panels, the teaching video offer, leaving, the tutorial tries, and the rules underneath.
#include "LogCapture.h"
#include "ScreenTestKit.h"
#include "game/base/CarSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/LevelPlayRules.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/UI_LevelPlay.h"
#include "game/ui/GameUIComponents.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/StarCtrl.h"
#include "game/world/Teaching.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/store/SettingsStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LevelPlayRules::LevelId;

// One path serves to open the screen, to find it again and to replace its template, so the three
// cannot drift apart.
constexpr std::string_view kScreen = "UI/UI_LevelPlay";

using halvex_test::ReadShipped;
using OrvelBasic::UI::ScreenDriver;
using OrvelBasic::UI::UIMgr;

/// Five chapters of eight levels, a game controller that never started (inactive object) holding a
/// screen manager over the shipped template and stand-ins for the screens it opens, an in-memory
/// store, and a recorder of the run events the screen posts.
class LevelPlayScreen : public halvex_test::ScreenScene {
protected:
    // One recorded run event. The optional fields keep a missing payload apart from chapter 0 or
    // level 0, which matters for the free tutorial retry that carries none.
    struct Posted {
        std::string name;
        std::optional<std::int32_t> units;
        std::optional<std::uint8_t> level;
    };

    void SetUp() override {
        ScreenScene::SetUp();
        // The two component types must be known before the screen is built from its template,
        // which happens in Open.
        ENGINE_REGISTER_COMPONENT(Teaching);
        ENGINE_REGISTER_COMPONENT(StarCtrl);
        UseShipped("UI_LevelPlay");
        UseStandIns({"UI_ADSTip", "UI_ADVideo", "UI_Look", "UI_Level", "UI_Hall", "UI_Tip"});
        // The full key count. Spending a key at this count restarts the key timer, while at a
        // lower count the timer is already running.
        game.MaxKey = 5;
        // Each list holds a single text, so whichever entry the screen picks, the tests know what
        // it shows.
        game.RotateTips = {"Nice flip"};
        game.FlyTips = {"Long flight"};
        game.FAndR = {"Flip and fly"};
        levels.Units.resize(5);
        for (AUnits& u : levels.Units) {
            u.Levels.resize(8);
        }
        main->CurrMode = GameMain::GameMode::Level;
        // A clock that stands still, so a time saved as text can be compared exactly with one
        // computed in the test.
        GameMain::NowSource = [] { return engine::DateTime::FromTicks(638'000'000'000'000'000); };
        ASSERT_TRUE(SeveCtrl::Load());
        // Marks a returning player. The tutorial tests set it to 0 for a first run.
        SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 1);
        // One recorder for each of the four events, all writing into the same list, so the order
        // between different events is kept too.
        for (EventKey key :
             {EventKey::GAMESTAR, EventKey::REVIVE, EventKey::GAMEOVER, EventKey::LOOKVIDEOBACK}) {
            const std::string event(key.Text());
            // The name is captured by value because the local string ends with its loop pass,
            // while the handler lives until TearDown.
            recorders.emplace_back(key, EventManager::RegisterEvent(key, [this, event](EventMessageArgs* a) {
                                       Posted p{event, {}, {}};
                                       if (a) {
                                           if (const auto* u = a->GetMessage<std::int32_t>("units")) {
                                               p.units = *u;
                                           }
                                           if (const auto* l = a->GetMessage<std::uint8_t>("level")) {
                                               p.level = *l;
                                           }
                                       }
                                       posted.push_back(p);
                                   }));
        }
    }
    void TearDown() override {
        // The handlers capture this and write into a member, so they are removed before the
        // fixture goes away.
        for (auto& [key, handler] : recorders) {
            EventManager::UnRegisterEvent(key, handler);
        }
        ScreenScene::TearDown();
    }

    /// Opens the screen on level (units, level) and lets it run its first frame.
    UI_LevelPlay* Open(std::int32_t units, std::uint8_t level) {
        // The level must be set before the screen is created, since the screen takes its page,
        // panels and video button from it on opening.
        main->CurrUnits = units;
        main->CurrLevel = level;
        auto* screen = mgr->CreateUIByPath<UI_LevelPlay>(kScreen);
        EXPECT_NE(screen, nullptr);
        Frames(1);
        // Drops what the opening itself posted, so a test's list starts with its own actions.
        posted.clear();
        return screen;
    }
    // Null once the screen has closed, which the tests use to see that it has really gone.
    UI_LevelPlay* Screen() const { return dynamic_cast<UI_LevelPlay*>(mgr->GetUIByPath(kScreen)); }

    // Asks for activity in the whole hierarchy: a button counts as hidden when just its panel is
    // off. An empty reference counts as hidden as well.
    static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
    static std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }
    // Writes the count without telling the screen, so its label may show an older number until the
    // next update.
    static void SetKeys(std::int32_t n) { SeveCtrl::SeveInfo(GameInfo::TheKey, n); }
    static std::string Str(GameInfoStr key) { return SeveCtrl::PlayerInfoStr()[key]; }
    std::vector<std::string> PostedNames() const {
        std::vector<std::string> names;
        for (const Posted& p : posted) {
            names.push_back(p.name);
        }
        return names;
    }
    /// Posts "SUCCESS" and lets the panel settle.
    void Win() {
        EventManager::PostEvent(EventKey::SUCCESS);
        Frames(1);
    }
    // A crash arrives as the same GAMEOVER event that the recorders collect, so posted holds an
    // entry for it. Tests that look at later events clear the list first.
    void Crash() {
        EventManager::PostEvent(EventKey::GAMEOVER);
        Frames(1);
    }
    /// Taps a button that hides itself (its panel goes with the tap), so the driver's own check
    /// after the tap cannot tell: the effects do.
    void Tap(std::string_view name) { (void)driver->Press(name); }

    // Key and handler are kept together because unregistering needs both.
    std::vector<std::pair<EventKey, EventHandler>> recorders;
    std::vector<Posted> posted;
};

TEST_F(LevelPlayScreen, TheKeyCountFitsItsBoxAtItsLongestInBothLanguages) {
    for (Language language : {Language::Chinese, Language::English}) {
        LanguageCtrl::Run().CurrLanguage = language;
        // Closing first makes Open build a new screen with the texts of the language just chosen.
        mgr->CloseAll(true);
        Frames(1);
        UI_LevelPlay* screen = Open(0, 0);
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(halvex_test::FitsItsBox(screen->TiLi.Get(), "999")) << static_cast<int>(language);
    }
}

// A pass pays one key, and a first pass adds a bonus of 1 in chapter 0 and 2 elsewhere: 10 + 1 + 2
// = 13 for 1_3. Just the pass of the frontier level moves MaxLevelPass on; a replay writes the
// following level to CurrLevel instead.
TEST_F(LevelPlayScreen, PassRecordsProgressAndPaysTheFirstPassBonusOnce) {
    struct Case {
        LevelId played;
        std::string maxBefore;
        std::int32_t keysAfter; // from 10
        // The saved frontier after the pass. After the last level of a chapter it moves to the
        // first of the next, so 1_7 becomes 2_0.
        std::string maxAfter;
        // A replay of 4_7 gives "5_0", one chapter beyond the five that exist: this text is plain
        // counting and does not check that the level can be played.
        std::string currAfter;
        std::string award;
        bool keyFlies;
    };
    const Case cases[] = {
        {{0, 2}, "0_2", 12, "0_3", "0_0", "+1", true},    // frontier in chapter 0: 1 + 1
        {{0, 2}, "0_5", 11, "0_5", "0_3", "+1", false},   // a replay pays the pass's key only
        {{1, 3}, "1_3", 13, "1_4", "0_0", "+2", true},    // frontier elsewhere: 1 + 2
        {{1, 7}, "1_7", 13, "2_0", "0_0", "+2", true},    // last of a chapter: next chapter's first
        {{4, 7}, "0_9x", 11, "0_9x", "5_0", "+1", false}, // unreadable frontier: a replay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelPlayRules::LevelText(c.played) + " over " + c.maxBefore);
        // The saved progress and keys are written before the screen opens, so each case starts
        // apart from what the case before it saved.
        SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, c.maxBefore);
        SeveCtrl::SeveInfoStr(GameInfoStr::CurrLevel, "0_0");
        SetKeys(10);
        UI_LevelPlay* screen = Open(c.played.units, static_cast<std::uint8_t>(c.played.level));
        ASSERT_NE(screen, nullptr);
        Win();
        EXPECT_TRUE(Shown(screen->Win));
        EXPECT_EQ(Keys(), c.keysAfter);
        EXPECT_EQ(screen->TiLi->text(), std::to_string(c.keysAfter));
        // The label reads "+1" for a replay and for a first pass in chapter 0 alike. Whether the
        // key flies is what tells the two apart.
        EXPECT_EQ(screen->Award->text(), c.award);
        EXPECT_EQ(Str(GameInfoStr::MaxLevelPass), c.maxAfter);
        EXPECT_EQ(Str(GameInfoStr::CurrLevel), c.currAfter);
        EXPECT_EQ(screen->TiLiPS->gameObject().activeSelf(), c.keyFlies);
        EXPECT_TRUE(SeveCtrl::LookVideos()[c.played.units][c.played.level]) << "a pass unlocks the video";
        // The try is over from here on, which is why the crash reported below must leave the win
        // panel in place.
        EXPECT_FALSE(screen->isStart);
        Frames(8);
        EXPECT_FALSE(screen->TiLiPS->gameObject().activeSelf()) << "the key landed";

        // A crash reported after the finish changes nothing.
        Crash();
        EXPECT_TRUE(Shown(screen->Win));
        EXPECT_FALSE(Shown(screen->Lose));
        // The screen is closed with a frame to finish, so the next case does not meet this one's
        // panels.
        screen->Close();
        Frames(1);
    }
}

TEST_F(LevelPlayScreen, WorksWithTheControllerSourceGameMainInstalls) {
    // What GameMain::Awake installs; the screen itself no longer falls back to GameMain::Ins.
    OrvelBasic::UI::UIMain::s_gameMainSource = []() -> GameMain* { return GameMain::Ins; };
    SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, "1_2");
    SetKeys(4);
    UI_LevelPlay* screen = Open(1, 2);
    Win();
    // 4 keys, 1 for the pass and 2 for a first pass outside chapter 0.
    EXPECT_EQ(Keys(), 7);
    EXPECT_EQ(Str(GameInfoStr::MaxLevelPass), "1_3");
    EXPECT_TRUE(Shown(screen->Next));
    EXPECT_TRUE(Shown(screen->Return));
}

// The saved result is the larger of the old best and this try, while the win panel lights this
// try's stars: a best of 3 and 1 taken leaves 3 saved but a single star lit.
TEST_F(LevelPlayScreen, PassKeepsTheBestStarsAndLightsThoseOfTheTry) {
    struct Case {
        std::int32_t best;
        std::int32_t taken;
        std::int32_t saved;
    };
    for (const Case& c : {Case{1, 2, 2}, Case{3, 1, 3}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.taken);
        // Stored for chapter 2, level 1, the same level that is opened and read back below.
        SeveCtrl::SeveLevel(2, 1, c.best);
        UI_LevelPlay* screen = Open(2, 1);
        for (int i = 0; i < c.taken; ++i) {
            EventManager::PostEvent(EventKey::LIGHTSTAR);
        }
        // No frames ran since the stars were taken, so the pass has to count those still on their
        // way to their slots.
        Win();
        EXPECT_EQ(SeveCtrl::LevelStarInfo()[2][1], c.saved);
        for (std::size_t i = 0; i < screen->WinStars.size(); ++i) {
            // Goes through all slots, so a star lit beyond the number taken fails too.
            EXPECT_EQ(Shown(screen->WinStars[i]), static_cast<std::int32_t>(i) < c.taken) << i;
        }
        screen->Close();
        Frames(1);
    }
}

TEST_F(LevelPlayScreen, StarsFlyToTheirSlotsAndLightOneByOne) {
    UI_LevelPlay* screen = Open(1, 0);
    ASSERT_EQ(screen->Stars.size(), 3u);
    EventManager::PostEvent(EventKey::LIGHTSTAR);
    EventManager::PostEvent(EventKey::LIGHTSTAR);
    // The count rises as soon as the event is posted, ahead of the pictures, so a run that ends
    // with stars in the air still has them.
    EXPECT_EQ(main->GetStarNum, 2);
    EXPECT_FALSE(Shown(screen->Stars[0])) << "a star lights when it lands";
    // One second of frames, enough for both stars to land one after the other.
    Frames(10, 0.1);
    EXPECT_TRUE(Shown(screen->Stars[0]));
    EXPECT_TRUE(Shown(screen->Stars[1]));
    EXPECT_FALSE(Shown(screen->Stars[2]));
    EXPECT_EQ(screen->startNum, 2);

    // A new try clears the HUD, also of a star still in flight.
    EventManager::PostEvent(EventKey::LIGHTSTAR);
    // Posted without a frame in between, so the third star is still flying when the new try
    // begins. It must not light a slot or raise the count when its flight would have ended.
    EventManager::PostEvent(EventKey::GAMESTAR);
    Frames(10, 0.1);
    EXPECT_EQ(main->GetStarNum, 0);
    EXPECT_EQ(screen->startNum, 0);
    for (const auto& star : screen->Stars) {
        EXPECT_FALSE(Shown(star));
    }
}

TEST_F(LevelPlayScreen, NextRetryAndRestartCostAKeyAndRestartTheKeyTimerAtTheFullCount) {
    // The text a restarted timer must hold. It works as an exact value because the clock stands
    // still.
    const std::string now = std::to_string(GameMain::Now().ticks);
    enum class Way { Next, Again, Reset };
    struct Case {
        Way way;
        std::int32_t keys;
        bool timerRestarts;
        std::vector<std::string> posts;
    };
    // The full count is 5, so spending a key at 5 starts the timer now. Below it the timer has
    // been running and its saved "1" must stay, or the player would lose the waiting time already
    // passed.
    const Case cases[] = {
        {Way::Next, 5, true, {"GAMESTAR"}}, {Way::Next, 3, false, {"GAMESTAR"}},
        {Way::Again, 5, true, {"REVIVE"}},  {Way::Again, 2, false, {"REVIVE"}},
        {Way::Reset, 5, true, {}},          {Way::Reset, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way) * 10 + c.keys);
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, "1");
        // Puts the frontier in chapter 0, so passing 1_7 is a replay and pays no bonus.
        SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, "0_0");
        UI_LevelPlay* screen = Open(1, 7);
        if (c.way == Way::Next) {
            Win();
            // Passing adds a key of its own, so the count is set after it to make the tap start
            // from the number in the table.
            SetKeys(c.keys); // after the pass's own key
            Tap("btn_NextPass");
        } else if (c.way == Way::Again) {
            Crash();
            SetKeys(c.keys);
            // Removes the GAMEOVER of the crash, leaving just what the retry posts.
            posted.clear();
            Tap("btn_Again");
        } else {
            SetKeys(c.keys);
            ASSERT_TRUE(driver->Press("btn_Pause"));
            // Pausing stops game time through the time scale. Restarting has to set it back to 1,
            // or the new try would stand still.
            EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
            EXPECT_EQ(main->CurrState, GameMain::GameState::Pause);
            Tap("btn_Reset");
            EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
            EXPECT_EQ(main->CurrState, GameMain::GameState::Play);
        }
        EXPECT_EQ(Keys(), c.keys - 1);
        EXPECT_EQ(Str(GameInfoStr::LastKeyTime), c.timerRestarts ? now : "1");
        // A restart from the pause panel posts none of the four recorded events, hence the empty
        // lists in the table.
        EXPECT_EQ(PostedNames(), c.posts);
        if (c.way == Way::Next) {
            // After the last level of chapter 1 comes the first of chapter 2.
            EXPECT_EQ(posted[0].units, 2);
            EXPECT_EQ(posted[0].level, 0);
        } else if (c.way == Way::Again) {
            // A retry names the level being played and is counted, since the count decides later
            // when the teaching video is offered.
            EXPECT_EQ(posted[0].units, 1);
            EXPECT_EQ(posted[0].level, 7);
            EXPECT_EQ(screen->resetNum, 1);
        }
        EXPECT_FALSE(Shown(screen->Win));
        EXPECT_FALSE(Shown(screen->Lose));
        EXPECT_FALSE(Shown(screen->Pause));
        EXPECT_TRUE(screen->isStart);
        screen->Close();
        Frames(1);
    }
}

// With no key left, each of the three ways opens the key prompt, posts no run event, and leaves
// the count and the level alone.
TEST_F(LevelPlayScreen, WithoutKeysTheKeyPromptOpensAndNothingStarts) {
    for (const char* way : {"btn_NextPass", "btn_Again", "btn_Reset"}) {
        SCOPED_TRACE(way);
        UI_LevelPlay* screen = Open(1, 2);
        SetKeys(0);
        if (std::string(way) == "btn_NextPass") {
            Win();
            // The pass has just paid a key, so the count is emptied a second time.
            SetKeys(0);
        } else if (std::string(way) == "btn_Again") {
            Crash();
        } else {
            ASSERT_TRUE(driver->Press("btn_Pause"));
        }
        posted.clear();
        Tap(way);
        EXPECT_TRUE(driver->IsOpen("UI/UI_ADSTip"));
        EXPECT_TRUE(posted.empty());
        EXPECT_EQ(Keys(), 0);
        EXPECT_EQ(main->CurrLevel, 2);
        // The retry is counted before the keys are looked at, so a refused one raises the number
        // as well.
        EXPECT_EQ(screen->resetNum, std::string(way) == "btn_Again" ? 1 : 0) << "a retry still counts";

        // The prompt pays; the label follows.
        SetKeys(4);
        EventManager::PostEvent(EventKey::KEYADSOVER);
        EXPECT_EQ(screen->TiLi->text(), "4");
        // Closes the prompt along with the screen, since the next case checks that it opens again.
        mgr->CloseAll(true);
        Frames(1);
    }
}

TEST_F(LevelPlayScreen, PanelsShowTheButtonsTheLevelAllows) {
    struct Case {
        LevelId id;
        std::int32_t isAgainGame;
        bool next;
        bool back;
    };
    // Chapter 0 hides the way back up to level 4 and shows it from level 5. A first run gets no
    // next level after 0_7, a returning player does, and 4_7 has none because it is the last
    // level.
    const Case cases[] = {
        {{0, 0}, 0, true, false}, {{0, 4}, 1, true, false}, {{0, 5}, 1, true, true},
        {{0, 7}, 0, false, true}, {{0, 7}, 1, true, true},  {{4, 7}, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelPlayRules::LevelText(c.id));
        SeveCtrl::SeveInfo(GameInfo::IsAgainGame, c.isAgainGame);
        UI_LevelPlay* screen = Open(c.id.units, static_cast<std::uint8_t>(c.id.level));
        Win();
        EXPECT_EQ(Shown(screen->Next), c.next);
        EXPECT_EQ(Shown(screen->Return), c.back);
        screen->Close();
        Frames(1);
    }
}

// Two things are tested together: the offer on the failure panel, which needs chapter 4 or later,
// and the pop-up, which also needs a locked video, an odd number of retries and a failure that did
// not come from the pause panel.
TEST_F(LevelPlayScreen, TheTeachingVideoOfferBelongsToChapterFourOnAndPopsUpAfterOddRetries) {
    struct Case {
        std::int32_t units;
        bool unlocked;
        bool pauseUsed; // the retry is left from the pause panel
        bool offerShown;
        bool popsUp; // after the first retry's failure
    };
    const Case cases[] = {
        {4, false, false, true, true},   {4, false, true, true, false},   {4, true, false, true, false},
        {3, false, false, false, false}, {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Makes a readable number of the case: chapter 4, locked, left from the pause panel gives
        // 401.
        SCOPED_TRACE(c.units * 100 + c.unlocked * 10 + c.pauseUsed);
        SetKeys(10);
        SeveCtrl::LookVideos()[c.units][1] = c.unlocked;
        UI_LevelPlay* screen = Open(c.units, 1);
        // The button needs both an unlocked video and chapter 4 or later.
        EXPECT_EQ(Shown(screen->Look), c.unlocked && c.units > 3) << "the HUD's video button";
        Crash();
        ASSERT_TRUE(Shown(screen->Lose));
        // Video refers to a component, so its object is wrapped to fit Shown.
        EXPECT_EQ(Shown(engine::Ref<engine::GameObject>(&screen->Video->gameObject())), c.offerShown);
        EXPECT_EQ(screen->Video->isStart, true);
        EXPECT_FALSE(driver->IsOpen("UI/UI_ADVideo")) << "no retry yet";

        // The first retry makes the count 1, which is odd, so the next failure is the one that may
        // bring the pop-up.
        Tap("btn_Again");
        if (c.pauseUsed) {
            // Leaving from the pause panel ends the try with a crash report: no offer then.
            ASSERT_TRUE(driver->Press("btn_Pause"));
            Tap("btn_GoBack");
        } else {
            Crash();
        }
        EXPECT_EQ(driver->IsOpen("UI/UI_ADVideo"), c.popsUp);
        // Clears away a pop-up as well, which would otherwise count for the next case.
        mgr->CloseAll(true);
        Frames(1);
    }
}

TEST_F(LevelPlayScreen, AnUnlockedVideoHandsOverToTheViewer) {
    SetKeys(10);
    UI_LevelPlay* screen = Open(4, 3);
    Crash();
    Tap("btn_LookTeach");
    // Time stands still while the offer is open.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(driver->IsOpen("UI/UI_ADVideo"));
    posted.clear();
    EventManager::PostEvent(EventKey::VIDEOADOVER);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Look"));
    // The order matters: the run is ended first, and then the viewer is told to start.
    EXPECT_EQ(PostedNames(), (std::vector<std::string>{"GAMEOVER", "LOOKVIDEOBACK"}));
    // The screen is still there when the viewer opens and goes with the next frame.
    Frames(1);
    EXPECT_EQ(Screen(), nullptr) << "the viewer takes over";
    (void)screen;
}

// Chapter 0 leads to the hall from level 5 on, other levels to the level selection. Leaving works
// the same from the pause panel, btn_GoBack, and from the failure panel, btn_Back.
TEST_F(LevelPlayScreen, LeavingGoesToTheLevelSelectionOrFromChapterZeroLevelFiveToTheHall) {
    struct Case {
        LevelId id;
        const char* via;
        const char* opens;
    };
    const Case cases[] = {
        {{0, 3}, "btn_GoBack", "UI/UI_Level"}, {{0, 5}, "btn_GoBack", "UI/UI_Hall"},
        {{0, 6}, "btn_Back", "UI/UI_Hall"},    {{2, 6}, "btn_Back", "UI/UI_Level"},
        {{1, 0}, "btn_Back", "UI/UI_Level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelPlayRules::LevelText(c.id) + c.via);
        SetKeys(10);
        Open(c.id.units, static_cast<std::uint8_t>(c.id.level));
        if (std::string(c.via) == "btn_GoBack") {
            ASSERT_TRUE(driver->Press("btn_Pause"));
        } else {
            Crash();
        }
        // Drops the crash that led to the failure panel, so the count below covers the leaving
        // alone.
        posted.clear();
        Tap(c.via);
        // Checked for both ways, but it matters after a pause: the next screen would otherwise
        // open with time stopped.
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_TRUE(driver->IsOpen(c.opens));
        const auto names = PostedNames();
        // Leaving from the pause panel ends a try that is still running, so it reports one
        // GAMEOVER. After a crash the try is already over and no second report follows.
        EXPECT_EQ(std::count(names.begin(), names.end(), "GAMEOVER"),
                  std::string(c.via) == "btn_GoBack" ? 1 : 0);
        Frames(1);
        EXPECT_EQ(Screen(), nullptr);
        mgr->CloseAll(true);
        Frames(1);
    }
}

TEST_F(LevelPlayScreen, TheTutorialShowsItsPagesAndAFreeRetryOnFailure) {
    SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 0);
    // A number that a paid retry would visibly lower, so the check for 20 at the end proves that
    // this one costs nothing.
    SetKeys(20);
    UI_LevelPlay* screen = Open(0, 1);
    ASSERT_TRUE(Shown(screen->Teach));
    auto* teaching = screen->Teach->GetComponent<Teaching>();
    ASSERT_NE(teaching, nullptr);
    ASSERT_GE(teaching->Teachs.size(), 4u);
    // The page index follows the level within chapter 0, so level 1 shows page 1.
    EXPECT_EQ(teaching->index, 1) << "the page of the level";
    EXPECT_TRUE(Shown(teaching->Teachs[1]));
    EXPECT_FALSE(Shown(screen->Look));

    // The page's own button closes it quietly.
    halvex_test::LogCapture log;
    // The page's button is not one of the screen's own, yet its tap must not be reported as an
    // unknown button.
    Tap("Next");
    EXPECT_FALSE(Shown(teaching->Teachs[1]));
    const auto lines = log.TakeTexts();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("没有这个按钮逻辑") != std::string::npos;
    }));

    Crash();
    // On a first run the failure opens the tutorial panel in place of the usual one.
    EXPECT_TRUE(Shown(screen->TeachFail));
    EXPECT_FALSE(Shown(screen->Lose));
    Tap("btn_Keep");
    // The crash's own GAMEOVER comes first and the retry's REVIVE second.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].name, "REVIVE");
    EXPECT_FALSE(posted[1].units.has_value()) << "a free retry carries no payload";
    EXPECT_EQ(Keys(), 20);
    EXPECT_FALSE(Shown(screen->TeachFail));
    EXPECT_TRUE(Shown(teaching->Teachs[1])) << "the try starts over with its page";
}

// The tip's type selects the text: two turns are shown as degrees, 2 * 360 = 720, three turns take
// a text from RotateTips, flights and combined tricks have their own lists, and a prop brings its
// text along.
TEST_F(LevelPlayScreen, TipsShowForTwoSecondsAndUnknownOnesAreLogged) {
    UI_LevelPlay* screen = Open(1, 1);
    struct Case {
        std::string type;
        std::optional<std::int32_t> turns;
        std::string prop;
        std::string shown;
    };
    const Case cases[] = {
        {"r", 2, "", "Rotate 720"},      {"r", 3, "", "Nice flip"},      {"f", {}, "", "Long flight"},
        {"r&f", {}, "", "Flip and fly"}, {"prop", {}, "Jump!", "Jump!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EventMessageArgs args;
        args.AddOrReplaceMessage("type", c.type);
        // The same "num" entry carries a 32-bit number for turns and a string for a prop, so the
        // type put in has to suit the kind of tip.
        if (c.turns) {
            args.AddOrReplaceMessage("num", *c.turns);
        } else if (!c.prop.empty()) {
            args.AddOrReplaceMessage("num", c.prop);
        }
        EventManager::PostEvent(EventKey::SHOW_TIP, &args);
        EXPECT_EQ(screen->Tip->text(), c.shown);
        // 21 frames of 0.1 s are 2.1 s, just past the two seconds a tip stays.
        Frames(21, 0.1);
        EXPECT_EQ(screen->Tip->text(), "");
    }
    halvex_test::LogCapture log;
    EventMessageArgs args;
    // A type with no text of its own must end in a log line.
    args.AddOrReplaceMessage("type", "spin");
    EventManager::PostEvent(EventKey::SHOW_TIP, &args);
    auto lines = log.TakeTexts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("没有该类型") != std::string::npos; }));
}

TEST_F(LevelPlayScreen, AnUnknownButtonIsLogged) {
    auto tree = nlohmann::json::parse(ReadShipped("UI_LevelPlay"));
    // The extra node gets an image and a button so that it can be tapped, and a name the screen
    // has no case for.
    tree["children"].push_back(nlohmann::json::parse(
        R"({"name": "btn_Mystery", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [200, 200]},
            "components": [{"type": "Image"}, {"type": "Button"}]})"));
    // Written before Open, which reads the template.
    WriteAsset(kScreen, tree.dump());
    Open(1, 1);
    halvex_test::LogCapture log;
    ASSERT_TRUE(driver->Press("btn_Mystery"));
    auto lines = log.TakeTexts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("没有这个按钮逻辑:  btn_Mystery") != std::string::npos;
    }));
}

// --- The rules underneath ----------------------------------------------------------------------

TEST(LevelPlayRulesTest, LevelTextsAndTheLevelAfter) {
    // Chapters of different lengths show that the end is taken from the chapter itself: 1_1 is
    // already the last level of a chapter of two.
    std::vector<AUnits> units(3);
    units[0].Levels.resize(8);
    units[1].Levels.resize(2);
    units[2].Levels.resize(4);
    struct Case {
        LevelId id;
        LevelId after;
        std::optional<LevelId> playable;
    };
    const Case cases[] = {
        {{0, 0}, {0, 1}, LevelId{0, 1}},
        {{0, 7}, {1, 0}, LevelId{1, 0}},
        {{1, 1}, {2, 0}, LevelId{2, 0}},
        {{2, 3}, {3, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelPlayRules::LevelText(c.id));
        EXPECT_EQ(LevelPlayRules::After(units, c.id), c.after);
        EXPECT_EQ(LevelPlayRules::NextPlayable(units, c.id), c.playable);
    }
    EXPECT_EQ(LevelPlayRules::ParseLevelText("12_3"), (LevelId{12, 3}));
    // A level text is two unsigned whole numbers around one underscore. Missing halves, a third
    // part, a sign, letters and a space are all refused, so damaged saves are not mistaken for
    // progress.
    for (const char* bad : {"", "3", "_1", "1_", "1_2_3", "-1_0", "a_b", "1 _2"}) {
        EXPECT_FALSE(LevelPlayRules::ParseLevelText(bad).has_value()) << bad;
    }
}

TEST(LevelPlayRulesTest, TeachingOfferAndWhereLeavingGoes) {
    struct Offer {
        bool isPause;
        std::int32_t resetNum;
        bool unlocked;
        std::int32_t units;
        bool due;
    };
    // The offer needs four conditions at once: not paused, an odd number of retries, a locked
    // video and chapter 4 or later. The failing rows break one condition each.
    for (const Offer& o :
         {Offer{false, 1, false, 4, true}, Offer{false, 3, false, 7, true}, Offer{false, 2, false, 4, false},
          Offer{false, 0, false, 4, false}, Offer{true, 1, false, 4, false}, Offer{false, 1, true, 4, false},
          Offer{false, 1, false, 3, false}}) {
        EXPECT_EQ(LevelPlayRules::TeachOfferDue(o.isPause, o.resetNum, o.unlocked, o.units), o.due)
            << o.isPause << o.resetNum << o.unlocked << o.units;
    }
    EXPECT_FALSE(LevelPlayRules::LeavesToHall({0, 4}));
    EXPECT_TRUE(LevelPlayRules::LeavesToHall({0, 5}));
    EXPECT_FALSE(LevelPlayRules::LeavesToHall({1, 6}));
}

// --- Pictures for people to look at ------------------------------------------------------------

/// The panels drawn headless over an empty world, in both languages and three screen shapes:
/// written only when HALVEX_SCREENSHOT_DIR names a folder (skipped otherwise).
TEST(LevelPlayPictures, PanelsInBothLanguagesAndThreeScreens) {
    const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR");
    // An empty value counts as not set, so the pictures are not written to a place nobody chose.
    if (!dir || !*dir) {
        GTEST_SKIP() << "set HALVEX_SCREENSHOT_DIR to write the pictures";
    }
    struct Size {
        int w, h;
    };
    enum class State { Try, Pause, Lose, TeachFail, Win };
    const std::pair<State, const char*> states[] = {{State::Try, "try"},
                                                    {State::Pause, "pause"},
                                                    {State::Lose, "lose"},
                                                    {State::TeachFail, "teachfail"},
                                                    {State::Win, "win"}};
    // Three sizes, two languages and five states make 30 pictures, each from a newly built app so
    // that no panel or animation carries over.
    for (Size size : {Size{540, 960}, Size{1080, 2520}, Size{600, 800}}) {
        for (Language language : {Language::Chinese, Language::English}) {
            for (const auto& [state, stateName] : states) {
                const auto data = std::filesystem::temp_directory_path() / "halvex-level-play-pictures";
                engine::AppOptions options;
                options.headless = true;
                options.windowWidth = size.w;
                options.windowHeight = size.h;
                options.dataDir = data;
                auto app = std::make_unique<engine::App>(options);
                ASSERT_TRUE(app->Init());
                RegisterGameUIComponents();
                RegisterScreenComponents();
                ENGINE_REGISTER_COMPONENT(Teaching);
                ENGINE_REGISTER_COMPONENT(StarCtrl);
                // The tweens are tied to this app's loop, so the manager is installed again for
                // each new app.
                engine::tween::TweenManager::Install(app->loop());
                auto root = engine::RectTransform::CreateUIObject("Canvas");
                root->AddComponent<engine::Canvas>();
                auto* scaler = root->AddComponent<engine::CanvasScaler>();
                scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
                // The layout is made for 1080 by 1920 and scaled to the window, so other shapes
                // show where panels no longer fit.
                scaler->SetReferenceResolution({1080, 1920});
                root->AddComponent<engine::GraphicRaycaster>();
                auto mainNode = engine::RectTransform::CreateUIObject("Main");
                auto& mainRect = static_cast<engine::RectTransform&>(mainNode->transform());
                // Anchors on opposite corners with no extra size make the node fill its parent in
                // all window shapes.
                mainRect.SetAnchors({0, 0}, {1, 1});
                mainRect.SetSizeDelta({0, 0});
                root->AddChild(std::move(mainNode));
                app->scene().Adopt(std::move(root));

                auto store = engine::SettingsStore::InMemory();
                engine::SettingsStore::SetShared(store.get());
                CarSetting cars;
                GameSetting game;
                game.MaxKey = 5;
                LanguageSetting languages;
                LevelSetting levels;
                levels.Units.resize(5);
                for (AUnits& u : levels.Units) {
                    u.Levels.resize(8);
                }
                RacingSetting racing;
                auto holder = engine::GameObject::CreateDetached("GameMain");
                // The object is switched off before the controller is added, so the controller is
                // not started and its settings are filled in by hand below.
                holder->SetActive(false);
                GameMain* main = holder->AddComponent<GameMain>();
                GameMain::Ins = main;
                main->CarSetting = &cars;
                main->GameSetting = &game;
                main->LanguageSetting = &languages;
                main->LevelSetting = &levels;
                main->RacingSetting = &racing;
                main->CurrUnits = 4;
                main->CurrLevel = 2;
                OrvelBasic::UI::UIMain::s_gameMainSource = []() -> GameMain* { return GameMain::Ins; };
                LanguageCtrl::Run().CurrLanguage = language;
                ASSERT_TRUE(SeveCtrl::Load());
                // The failure event is the same for Lose and TeachFail. This flag decides which of
                // the two panels opens.
                SeveCtrl::SeveInfo(GameInfo::IsAgainGame, state == State::TeachFail ? 0 : 1);
                SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, "4_2");
                SeveCtrl::LookVideos()[4][2] = state == State::Try; // the HUD's video button
                engine::AssetLoader loader;
                {
                    UIMgr mgr(loader);
                    main->UIMgr = &mgr;
                    ASSERT_NE(mgr.CreateUIByPath(kScreen), nullptr);
                    ASSERT_TRUE(app->Step());
                    EventManager::PostEvent(EventKey::LIGHTSTAR);
                    EventManager::PostEvent(EventKey::LIGHTSTAR);
                    // Gives the two stars time to land, so they appear lit in the pictures.
                    for (int i = 0; i < 60; ++i) {
                        ASSERT_TRUE(app->Step());
                    }
                    ScreenDriver driver(app->scene(), mgr);
                    if (state == State::Pause) {
                        EXPECT_TRUE(driver.Press("btn_Pause"));
                    } else if (state == State::Try) {
                        EventMessageArgs tip;
                        tip.AddOrReplaceMessage("type", "prop");
                        tip.AddOrReplaceMessage("num", std::string(language == Language::English
                                                                       ? "Jump ahead, speed up!"
                                                                       : "前方跳台，加速！"));
                        EventManager::PostEvent(EventKey::SHOW_TIP, &tip);
                    } else if (state == State::Win) {
                        EventManager::PostEvent(EventKey::SUCCESS);
                    } else {
                        EventManager::PostEvent(EventKey::GAMEOVER);
                    }
                    // Enough steps for the panel to show, yet few enough that a tip is still on
                    // screen.
                    for (int i = 0; i < 12; ++i) {
                        ASSERT_TRUE(app->Step());
                    }
                    std::string error;
                    // The name carries the case, for example "pause-en-540x960.png", so no picture
                    // overwrites another.
                    const auto file =
                        std::filesystem::path(dir) /
                        (std::string(stateName) + "-" + (language == Language::English ? "en" : "zh") + "-" +
                         std::to_string(size.w) + "x" + std::to_string(size.h) + ".png");
                    EXPECT_TRUE(app->graphics().SaveScreenshot(file, error)) << error;
                    // The pause picture leaves time stopped, and the time scale is global, so it
                    // is set back before the next app runs.
                    engine::Time::SetTimeScale(1);
                    mgr.CloseAll(true);
                    // One more step completes the closing while the manager is still alive.
                    ASSERT_TRUE(app->Step());
                    main->UIMgr = nullptr;
                }
                // The shared pointers are cleared around the objects they lead to: the source and
                // Ins before the controller goes, the shared store before its owner ends with this
                // loop pass, and the app last.
                OrvelBasic::UI::UIMain::s_gameMainSource = nullptr;
                GameMain::Ins = nullptr;
                holder.reset();
                RunState::Current().Reset();
                engine::SettingsStore::SetShared(nullptr);
                app.reset();
            }
        }
    }
    // The language is held in a shared object and the loop ends on English, so Chinese is put back
    // for the tests that follow.
    LanguageCtrl::Run().CurrLanguage = Language::Chinese;
}

} // namespace
