// The teaching video viewer, opened through the screen manager from its shipped template, driven
// by the run events and by button name; the screens it leads to are stand-ins opened by path.
#include "ScreenTestKit.h"
#include "game/base/EventManager.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/UI_Look.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/LevelMapCtrl.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A never-started game controller holding a screen manager over the shipped viewer template and
/// stand-ins of the level play screen, the level selection and the hall; it records the run events.
class LookScreen : public halvex_test::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        UseShipped("UI_Look");
        UseStandIns({"UI_LevelPlay", "UI_Level", "UI_Hall"});
        levels.Units.resize(1);
        levels.Units[0].Levels.resize(3);
        main->CurrMode = GameMain::GameMode::TeachVideo;
        main->CurrState = GameMain::GameState::Play;
        for (EventKey key : {EventKey::GAMEOVER, EventKey::RESETGAME, EventKey::LOOKVIDEOBACK}) {
            // The key is captured by value because the loop variable is gone when the handler
            // runs. Texts are appended in posting order, so a test can compare a whole sequence of
            // events.
            heard.emplace_back(key, EventManager::RegisterEvent(key, [this, key](EventMessageArgs*) {
                                   posted.emplace_back(key.Text());
                               }));
        }
        look = mgr->CreateUIByPath<UI_Look>("UI/UI_Look");
        ASSERT_NE(look, nullptr);
        Frames(1, 0.02);
    }
    // The handlers capture this fixture, so they leave the event manager before the fixture is
    // destroyed. A later post would otherwise run a handler on a dead object.
    void TearDown() override {
        for (auto& [key, handler] : heard) {
            EventManager::UnRegisterEvent(key, handler);
        }
        ScreenScene::TearDown();
    }

    bool Shown(const engine::Ref<engine::GameObject>& o) const { return o && o->activeSelf(); }
    // Reads each star's own active flag, not that of its parents, so a star counts as lit even
    // while a panel above it is hidden.
    int LitStars() const {
        int lit = 0;
        for (const auto& star : look->Stars) {
            lit += Shown(star) ? 1 : 0;
        }
        return lit;
    }

    // Points at the open screen without owning it. The test that closes the viewer sets it to null
    // and opens another one for its next case.
    UI_Look* look = nullptr;
    std::vector<std::pair<EventKey, EventHandler>> heard;
    std::vector<std::string> posted;
};

// The second star starts 0.3 s after the first. At 0.9 s the first has landed while the second,
// 0.6 s into its flight, has not; at 1.3 s both are lit. A flight therefore takes more than 0.6 s
// and at most 0.9 s.
TEST_F(LookScreen, StarsTheGhostTakesFlyIntoTheirSlotsAndLight) {
    ASSERT_EQ(look->Stars.size(), 3u);
    ASSERT_EQ(look->Pos.size(), 3u);
    EXPECT_EQ(look->UIType(), OrvelBasic::UI::UIType::WindowUI);
    EXPECT_EQ(LitStars(), 0);
    EventManager::PostEvent(EventKey::LIGHTSTAR);
    Frames(3, 0.1);
    EventManager::PostEvent(EventKey::LIGHTSTAR);
    EXPECT_EQ(main->GetStarNum, 2);
    EXPECT_EQ(look->FlyingStars(), 2u);
    EXPECT_EQ(LitStars(), 0) << "a star lights when it lands";
    Frames(6, 0.1);
    EXPECT_EQ(look->startNum, 1);
    EXPECT_TRUE(Shown(look->Stars[0]));
    Frames(4, 0.1);
    EXPECT_EQ(look->startNum, 2);
    EXPECT_EQ(LitStars(), 2);
    EXPECT_EQ(look->FlyingStars(), 0u);

    // More stars than slots are counted without a flight.
    for (int i = 0; i < 2; ++i) {
        // The third event fills the last slot and the fourth finds none free, which gives a count
        // of 4 with 3 stars lit.
        EventManager::PostEvent(EventKey::LIGHTSTAR);
        Frames(10, 0.1);
    }
    EXPECT_EQ(main->GetStarNum, 4);
    EXPECT_EQ(LitStars(), 3);
}

// The hint is still moving after about 0.7 s, and by 1.7 s it is hidden and rests exactly at its
// end height. The early check proves that it travels instead of jumping there.
TEST_F(LookScreen, HintRisesOnceAndHides) {
    ASSERT_TRUE(look->Tip);
    const float startY = look->Tip->AnchoredPosition().y;
    EXPECT_TRUE(look->Tip->gameObject().activeSelf());
    Frames(7, 0.1);
    EXPECT_GT(look->Tip->AnchoredPosition().y, startY);
    EXPECT_TRUE(look->Tip->gameObject().activeSelf());
    Frames(10, 0.1);
    EXPECT_FALSE(look->Tip->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(look->Tip->AnchoredPosition().y, UI_Look::TipRiseTo);
}

TEST_F(LookScreen, EndPanelShowsWhenTheRecordRunsOutOrTheGhostFinishes) {
    for (EventKey event : {EventKey::TEACHVIDEOOVER, EventKey::SUCCESS}) {
        SCOPED_TRACE(event.Text());
        // InitPlay has to hide the end panel again. Without that the second event would pass on
        // the panel left open by the first.
        look->InitPlay();
        EXPECT_FALSE(Shown(look->Over));
        EventManager::PostEvent(event);
        EXPECT_TRUE(Shown(look->Over));
    }
}

TEST_F(LookScreen, PauseStopsTimeAndContinueResumes) {
    for (const char* resume : {"btn_Continue", "btn_PauseMask"}) {
        SCOPED_TRACE(resume);
        ASSERT_TRUE(driver->Press("btn_Pause"));
        EXPECT_TRUE(Shown(look->Pause));
        EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
        EXPECT_EQ(main->CurrState, GameMain::GameState::Pause);
        if (std::string(resume) == "btn_PauseMask") {
            driver->driver().Tap({540, 1800}); // the backdrop below the panel
        } else {
            // The press hides its panel at once, so the driver's own check after it cannot tell.
            (void)driver->Press(resume);
        }
        EXPECT_FALSE(Shown(look->Pause));
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_EQ(main->CurrState, GameMain::GameState::Play);
    }
    // Pausing and resuming post none of the three recorded events, so the run is neither ended nor
    // reset by them.
    EXPECT_TRUE(posted.empty());
}

TEST_F(LookScreen, ReplayRestartsStarsAndHint) {
    EventManager::PostEvent(EventKey::LIGHTSTAR);
    // Two seconds cover both the flight of the first star and the life of the hint, so the replay
    // has something visible to undo.
    Frames(20, 0.1);
    ASSERT_EQ(LitStars(), 1);
    ASSERT_FALSE(look->Tip->gameObject().activeSelf());
    EventManager::PostEvent(EventKey::LIGHTSTAR); // still flying when the player replays
    EventManager::PostEvent(EventKey::TEACHVIDEOOVER);
    // Set by hand so that the later check for Play shows the button changing the state, not a
    // value left from SetUp.
    main->CurrState = GameMain::GameState::Stop;
    (void)driver->Press("btn_Reset"); // hides its panel at once: the effects tell

    EXPECT_EQ(posted, (std::vector<std::string>{"LOOKVIDEOBACK"}));
    EXPECT_FALSE(Shown(look->Over));
    EXPECT_EQ(look->startNum, 0);
    EXPECT_EQ(LitStars(), 0);
    EXPECT_EQ(look->FlyingStars(), 0u);
    EXPECT_EQ(main->CurrState, GameMain::GameState::Play);
    EXPECT_TRUE(look->Tip->gameObject().activeSelf());
    // One second is longer than a flight, so a star that the replay had failed to cancel would
    // have landed by now.
    Frames(10, 0.1);
    EXPECT_EQ(LitStars(), 0) << "the star of the last watch never lands";
    EXPECT_TRUE(driver->IsOpen("UI/UI_Look"));
}

TEST_F(LookScreen, EndPanelButtonsLeaveTheReplay) {
    // One way out of the viewer: the events in the exact order expected, the screen that opens,
    // and whether the map pieces of the level are dropped.
    struct Case {
        const char* button;
        std::vector<std::string> events;
        const char* opens;
        bool mapsGone;
    };
    const Case cases[] = {
        {"btn_GoBack", {"GAMEOVER", "RESETGAME"}, "UI/UI_LevelPlay", false},
        {"btn_Return", {"GAMEOVER"}, "UI/UI_Level", true},
        {"btn_ReturnHall", {"GAMEOVER"}, "UI/UI_Hall", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The first case uses the viewer opened by SetUp; later cases open their own, since each
        // button closes the screen.
        if (!look) {
            look = mgr->CreateUIByPath<UI_Look>("UI/UI_Look");
            ASSERT_NE(look, nullptr);
            Frames(1, 0.02);
        }
        posted.clear();
        // A single piece is enough to tell whether leaving empties the map list. Going back to the
        // level keeps it, the other two ways out clear it.
        auto piece = engine::GameObject::Create("MapPiece");
        LevelMapCtrl::Run().LevelMaps = {engine::Ref<engine::GameObject>(piece)};
        EventManager::PostEvent(EventKey::TEACHVIDEOOVER);
        // Time is stopped first, so that a scale of 1 after the press can only come from the
        // button.
        engine::Time::SetTimeScale(0);
        // Counted while the viewer still listens; closing it must remove exactly one handler,
        // whatever else is registered for the event.
        const std::size_t lightHandlers = EventManager::HandlerCount(EventKey::LIGHTSTAR);
        ASSERT_TRUE(driver->Press(c.button));
        EXPECT_EQ(posted, c.events);
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_EQ(LevelMapCtrl::Run().LevelMaps.empty(), c.mapsGone);
        Frames(1, 0.02);
        EXPECT_TRUE(driver->IsOpen(c.opens));
        EXPECT_FALSE(driver->IsOpen("UI/UI_Look"));
        EXPECT_EQ(EventManager::HandlerCount(EventKey::LIGHTSTAR), lightHandlers - 1)
            << "the closed viewer stops listening";
        if (std::string(c.button) == "btn_ReturnHall") {
            EXPECT_TRUE(main->hall);
        }
        mgr->CloseAll(true);
        Frames(1, 0.02);
        // The list belongs to a shared controller and outlives the screen, so the piece kept by
        // the first case is removed here before the next one.
        LevelMapCtrl::Run().LevelMaps.clear();
        look = nullptr;
    }
}

} // namespace
