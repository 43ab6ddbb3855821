// The level selection (chapter pages, level buttons, keys and their count-down) and the chapter
// star pop-up, opened through the screen manager from their shipped templates. With
// HALVEX_SCREENSHOT_DIR set, pictures of both are drawn headless into that folder.
#include "LevelScreensKit.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/screens/GiftCtrl.h"
#include "game/screens/ScrollDa.h"
#include "game/screens/ScrollItem.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Level.h"
#include "game/screens/UI_USS.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using halvex_test::LevelScreens;

// One received GAMESTAR message, held by value so a test can still read it after the event's
// arguments are gone.
struct Start {
    GameMain::GameMode mode;
    std::int32_t units;
    std::uint8_t level;
};

class LevelSelect : public LevelScreens {
protected:
    // The base set-up runs first because everything below needs its world and save. Saved levels
    // are "chapter_level" pairs counted from zero, so "2_4" is the fifth level of the third
    // chapter.
    void SetUp() override {
        LevelScreens::SetUp();
        SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, "2_4");
        SeveCtrl::SeveInfoStr(GameInfoStr::CurrLevel, "1_2");
        // A wait that began this very moment means no key falls due while a test opens the screen.
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(world->now));
        SetKeys(5);
        // The lambda captures this fixture, so its handle is kept in starts and taken back in
        // TearDown before the fixture goes away.
        starts = EventManager::RegisterEvent(EventKey::GAMESTAR, [this](EventMessageArgs* a) {
            // The three lookups are typed, so the types are part of what is checked. Missing
            // arguments also end as null pointers and are caught by the assertion before anything
            // is dereferenced. That assertion leaves only the lambda: a bad message adds nothing
            // to started and the test itself runs on.
            const auto* mode = a ? a->GetMessage<GameMain::GameMode>("mode") : nullptr;
            const auto* units = a ? a->GetMessage<std::int32_t>("units") : nullptr;
            const auto* level = a ? a->GetMessage<std::uint8_t>("level") : nullptr;
            ASSERT_TRUE(mode && units && level) << "GAMESTAR carries mode, units (int32) and level (byte)";
            started.push_back({*mode, *units, *level});
        });
    }
    // Undoes SetUp in reverse: the handler goes first, while the base fixture still stands. The
    // check covers a SetUp that stopped before registering.
    void TearDown() override {
        if (starts) {
            EventManager::UnRegisterEvent(EventKey::GAMESTAR, *starts);
        }
        LevelScreens::TearDown();
    }

    /// Opens the level selection and lets its panel slide in and the pages appear.
    UI_Level* Open() {
        auto* screen = mgr->CreateUIByPath<UI_Level>("UI/UI_Level");
        EXPECT_NE(screen, nullptr);
        Frames(8);
        return screen;
    }
    // Dereferences without a check, so the screen must have been created with its Scroll and the
    // list component on it.
    ScrollDa& List(UI_Level& screen) { return *screen.Scroll->GetComponent<ScrollDa>(); }
    // Both indices count from zero and are not range-checked: (2, 3) is the fourth level of the
    // third chapter. The cast relies on the list's pages being ScrollItem objects.
    SelectLevel& Button(UI_Level& screen, int units, int level) {
        auto& page = static_cast<ScrollItem&>(*List(screen).scrollViewItems[static_cast<std::size_t>(units)]);
        return *page.levels[static_cast<std::size_t>(level)];
    }
    // Presses the button component directly and drops the result, so it can also be used on a
    // locked level, whose Open object is inactive.
    static void Click(SelectLevel& level) { level.Open->GetComponent<engine::Button>()->Press(); }

    std::optional<EventHandler> starts;
    // Starts in the order they arrived. A test that runs several cases has to clear it between
    // them.
    std::vector<Start> started;
};

TEST_F(LevelSelect, KeyCountAndTimeFitTheirBoxesAtTheirLongestInBothLanguages) {
    for (Language language : {Language::Chinese, Language::English}) {
        // The language is switched before the old screens are closed and a fresh one is opened, so
        // each pass measures a screen built under its own language.
        LanguageCtrl::Run().CurrLanguage = language;
        mgr->CloseAll(true);
        Frames(1);
        UI_Level* screen = Open();
        ASSERT_NE(screen, nullptr);
        SCOPED_TRACE(static_cast<int>(language));
        EXPECT_TRUE(halvex_test::FitsItsBox(screen->Key.Get(), "999/20"));
        EXPECT_TRUE(halvex_test::FitsItsBox(screen->AddKeyTime.Get(), "99:59"));
    }
}

// The page it opens on follows from the "1_2" saved in SetUp: chapter index 1 is selected and also
// becomes the game's current chapter.
TEST_F(LevelSelect, PagesShowEveryChapterAndOpenOnTheCurrentOne) {
    UI_Level* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->UIType(), OrvelBasic::UI::UIType::WindowUI);
    ASSERT_TRUE(screen->Scroll->activeSelf()) << "shown once the panel is open";
    ScrollDa& list = List(*screen);
    ASSERT_EQ(list.scrollViewItems.size(), 3u);
    EXPECT_TRUE(list.scrollViewItems[1]->isSelected);
    EXPECT_EQ(main->CurrUnits, 1);
    auto& page = static_cast<ScrollItem&>(*list.scrollViewItems[2]);
    ASSERT_EQ(page.levels.size(), 8u);
    // Names and labels count from one while the arrays count from zero, so levels[7] reads "8" and
    // page 2 reads "3".
    EXPECT_EQ(page.levels[0]->gameObject().name(), "1");
    EXPECT_EQ(page.levels[7]->LevelText->text(), "8");
    EXPECT_EQ(page.Units->text(), "3");
}

// A level is open when its chapter lies before the furthest one, or when it is in that chapter and
// not beyond the furthest level. With 2_4 reached, 1_3 is open through its chapter alone, 2_4 is
// the last open level and 2_5 the first locked one.
TEST_F(LevelSelect, LevelsUpToTheFurthestReachedAreOpen) {
    // Must stay equal to the "2_4" saved in SetUp: IsOpen is handed this pair, while the buttons
    // on the screen are judged against the save.
    const std::pair<std::int32_t, std::int32_t> pass{2, 4};
    struct Case {
        std::int32_t units, level;
        bool open;
    };
    const Case cases[] = {{0, 3, true}, {1, 0, true},  {1, 3, true}, {2, 0, true},
                          {2, 4, true}, {2, 5, false}, {2, 7, false}};
    // Saved before the screen opens, so that the button for 2_1 has two stars to show when its
    // page is built.
    SeveCtrl::SeveLevel(2, 1, 2);
    UI_Level* screen = Open();
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + "_" + std::to_string(c.level));
        EXPECT_EQ(SelectLevel::IsOpen(c.units, c.level, pass), c.open);
        SelectLevel& button = Button(*screen, c.units, c.level);
        EXPECT_EQ(button.IsEnterable(), c.open);
        EXPECT_EQ(button.Open->activeSelf(), c.open);
        EXPECT_EQ(button.Close->activeSelf(), !c.open);
        EXPECT_EQ(button.StarParent->activeSelf(), c.open);
    }
    SelectLevel& twoStars = Button(*screen, 2, 1);
    EXPECT_TRUE(twoStars.Stars[0]->activeSelf() && twoStars.Stars[1]->activeSelf());
    EXPECT_FALSE(twoStars.Stars[2]->activeSelf());
    // Text that is not a level pair falls back to the very first level instead of failing.
    EXPECT_EQ(SelectLevel::ParseLevel("x"), std::make_pair(0, 0));
}

TEST_F(LevelSelect, ALockedLevelCannotBeStarted) {
    UI_Level* screen = Open();
    ASSERT_NE(screen, nullptr);
    SelectLevel& locked = Button(*screen, 2, 6);
    Click(locked);
    Frames(2);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Keys(), 5);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Level"));

    // Pressing the lock itself answers: the padlock shakes, then rests, and a toast says why.
    engine::Transform* lock = locked.Close->transform().Find("Lock");
    ASSERT_NE(lock, nullptr);
    // Taken before the press, as the later checks compare the padlock against this position.
    const engine::Vec3 rest = lock->LocalPosition();
    ASSERT_TRUE(locked.Close->GetComponent<engine::Button>()->Press());
    // Two frames catch the padlock in mid-shake; the thirty further on must outlast the whole
    // shake.
    Frames(2);
    EXPECT_NE(lock->LocalPosition().x, rest.x) << "shaking";
    EXPECT_TRUE(driver->IsOpen("UI/UI_Tip"));
    Frames(30);
    EXPECT_FLOAT_EQ(lock->LocalPosition().x, rest.x) << "back at rest";
    EXPECT_TRUE(started.empty()) << "still not started";
}

TEST_F(LevelSelect, DotsShowTheChapterAndArrowsTurnThePagesUpToTheEnds) {
    UI_Level* screen = Open();
    ASSERT_NE(screen, nullptr);
    ScrollDa& list = List(*screen);
    ASSERT_EQ(list.Dots->transform().ChildCount(), 3) << "a dot per chapter";
    // Gives the index of the dot whose alpha is above 0.9, or -1 when none is. If several were
    // lit, the last would be returned.
    auto lit = [&] {
        int on = -1;
        for (int i = 0; i < list.Dots->transform().ChildCount(); ++i) {
            if (list.Dots->transform().GetChild(i)->gameObject().GetComponent<engine::Graphic>()->color().a >
                0.9f) {
                on = i;
            }
        }
        return on;
    };
    EXPECT_EQ(lit(), 1) << "opens on the current chapter";
    EXPECT_TRUE(list.Prev->activeSelf() && list.Next->activeSelf());
    ASSERT_TRUE(driver->Press("btn_NextPage"));
    Frames(30);
    EXPECT_EQ(list.CurrentIndex(), 2);
    EXPECT_EQ(lit(), 2);
    EXPECT_FALSE(list.Next->activeSelf()) << "no arrow past the last chapter";
    ASSERT_TRUE(driver->Press("btn_PrevPage"));
    // No frame runs between the two presses, so the second must count from the page already being
    // turned to: 2 to 1 to 0. Counting from the page still in view would stop at 1.
    ASSERT_TRUE(driver->Press("btn_PrevPage")) << "quick taps go on turning";
    Frames(30);
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_EQ(lit(), 0);
    EXPECT_FALSE(list.Prev->activeSelf());
    EXPECT_TRUE(list.Next->activeSelf());
}

// Level 0_1 lies well before the furthest level, so the lack of keys is the only thing that can
// hold the start back. The current level must stay at the "1_2" from SetUp.
TEST_F(LevelSelect, WithoutKeysTheKeyPromptOpensAndNothingIsSpent) {
    SetKeys(0);
    UI_Level* screen = Open();
    ASSERT_NE(screen, nullptr);
    Click(Button(*screen, 0, 1));
    Frames(1);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Keys(), 0);
    EXPECT_TRUE(driver->IsOpen("UI/UI_ADSTip"));
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::CurrLevel], "1_2");
}

// The wait for a new key runs only below the full five. Spending one of five starts the wait at
// this moment, so the saved time becomes now; spending one of three leaves a wait already three
// minutes old untouched.
TEST_F(LevelSelect, AnOpenLevelCostsAKeyAndStartsOnTheLevelPlayScreen) {
    struct Case {
        std::int32_t keys;
        bool clockRestarts;
    };
    for (const Case c : {Case{5, true}, Case{3, false}}) {
        SCOPED_TRACE(c.keys);
        // The cases share one fixture, so the start recorded by the previous case has to go, or
        // the count of one below would fail.
        started.clear();
        SetKeys(c.keys);
        // Three minutes is less than the ten a key takes, so no key is paid out on opening and the
        // count stays at c.keys.
        const std::string before = std::to_string(world->now - Minutes(3));
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, before);
        UI_Level* screen = Open();
        ASSERT_NE(screen, nullptr);
        SelectLevel& level = Button(*screen, 2, 3);
        Click(level);
        Click(level); // a second tap while the start is under way does nothing
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].mode, GameMain::GameMode::Level);
        EXPECT_EQ(started[0].units, 2);
        EXPECT_EQ(started[0].level, 3);
        EXPECT_EQ(Keys(), c.keys - 1);
        EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::CurrLevel], "2_3");
        EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastKeyTime],
                  c.clockRestarts ? std::to_string(world->now) : before);
        EXPECT_TRUE(level.Zha->IsPlaying());
        EXPECT_EQ(screen->Key->text(), std::to_string(c.keys - 1) + "/5");
        Frames(2);
        EXPECT_FALSE(driver->IsOpen("UI/UI_Level"));
        EXPECT_TRUE(driver->IsOpen("UI/UI_LevelPlay"));
        // The one handler expected here is the fixture's own, registered in SetUp.
        EXPECT_EQ(EventManager::HandlerCount(EventKey::GAMESTAR), 1u)
            << "the closed screen stopped listening";
        // Closes the level play screen as well, so the next case opens the selection with nothing
        // left over.
        mgr->CloseAll(true);
        Frames(1);
    }
}

TEST_F(LevelSelect, TheKeyCountDownShowsTheWaitAndPaysAKeyWhenItEnds) {
    EXPECT_EQ(UI_Level::CountText(0), "00:00");
    EXPECT_EQ(UI_Level::CountText(61), "01:01");
    EXPECT_EQ(UI_Level::CountText(599), "09:59");

    struct Case {
        std::int32_t keys;
        double minutesAgo;
        bool addShown;
        std::string text;
        bool counting;
    };
    // A key takes ten minutes. In the third case 3 min 20 s have passed, which leaves 6 min 40 s,
    // hence "06:40". An empty text means the label is not checked, as the offer is hidden there.
    const Case cases[] = {
        {10, 0, false, "", false},    // at Max_ADSKey: no offer
        {7, 0, true, "00:00", false}, // above MaxKey: offer, no clock
        {2, 3.0 + 20.0 / 60, true, "06:40", true},
        {2, 75, true, "00:00", false}, // a wait past an hour does not wrap round: a key is due
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetKeys(c.keys);
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(world->now - Minutes(c.minutesAgo)));
        // Created directly instead of through Open, because its eight frames would let the
        // count-down move on before the label is read.
        auto* screen = mgr->CreateUIByPath<UI_Level>("UI/UI_Level");
        ASSERT_NE(screen, nullptr);
        Frames(1);
        EXPECT_EQ(screen->Add->activeSelf(), c.addShown);
        if (!c.text.empty()) {
            EXPECT_EQ(screen->AddKeyTime->text(), c.text);
        }
        EXPECT_EQ(screen->CountingDown(), c.counting);
        mgr->CloseAll(true);
        Frames(1);
    }

    // One second before the next key: it arrives, its moment is saved and the clock starts over.
    SetKeys(2);
    // The wait began ten minutes ago less one second. The clock counts 10,000,000 units to the
    // second, so exactly one second is left and the label reads "00:01".
    SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(world->now - Minutes(10) + 10'000'000));
    auto* screen = mgr->CreateUIByPath<UI_Level>("UI/UI_Level");
    ASSERT_NE(screen, nullptr);
    Frames(1);
    EXPECT_EQ(screen->AddKeyTime->text(), "00:01");
    // The world's clock is moved by hand by the same second that the following frames run off on
    // the screen's count-down. The new key's saved moment is then compared with this moved clock.
    world->now += 10'000'000;
    Frames(12);
    EXPECT_EQ(Keys(), 3);
    EXPECT_EQ(screen->Key->text(), "3/5");
    EXPECT_EQ(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastKeyTime], std::to_string(world->now));
    EXPECT_TRUE(screen->CountingDown());
    // second holds the seconds still to wait, so a fresh wait begins at 600.
    EXPECT_EQ(screen->second, 10 * 60);
    EXPECT_EQ(screen->AddKeyTime->text(), "10:00");

    // The key prompt's payout refreshes the label without a second clock counting along.
    SetKeys(4);
    // SetKeys changed only the save; this event is what makes the open screen read it again. Four
    // keys are still below five, so the count-down has to carry on.
    EventManager::PostEvent(EventKey::KEYADSOVER);
    EXPECT_EQ(screen->Key->text(), "4/5");
    Frames(15);
    // Had the refresh started a second count-down beside the first, the value would have dropped
    // by two, to 598.
    EXPECT_EQ(screen->second, 10 * 60 - 1) << "one clock, one second per second";
}

TEST_F(LevelSelect, ButtonsLeadToTheHallThePromptsAndTheStarPopUp) {
    UI_Level* screen = Open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(driver->Press("btn_AddKey"));
    Frames(1);
    ASSERT_TRUE(driver->IsOpen("UI/UI_ADSTip"));
    EXPECT_FALSE(mgr->GetUIByPath("UI/UI_ADSTip")->transform().Find("Bg/Tip")->gameObject().activeSelf())
        << "the prompt's Tip is hidden when opened from here";
    mgr->Close(mgr->GetUIByPath("UI/UI_ADSTip")->GUID, true);
    ASSERT_TRUE(driver->Press("btn_USS"));
    Frames(1);
    EXPECT_TRUE(driver->IsOpen("UI/UI_USS"));
}

// Has no set-up of its own beyond the base fixture: each test prepares the saved stars and the
// level just played before opening the pop-up, and sets net before asking for uploads.
class StarPopUp : public LevelScreens {
protected:
    // Steps up to 40 frames but stops as soon as the pop-up is ready, so checks made right after
    // it still find the stars in flight. Returns null if the screen could not be created, which
    // the callers check.
    UI_USS* OpenReady() {
        auto* pop = mgr->CreateUIByPath<UI_USS>("UI/UI_USS");
        EXPECT_NE(pop, nullptr);
        for (int i = 0; i < 40 && pop && !pop->Ready(); ++i) {
            Frames(1);
        }
        EXPECT_TRUE(pop && pop->Ready());
        return pop;
    }
    // Lets the network manager work once, then picks the star ranking's requests out of all that
    // the local server has received, so other traffic does not disturb the count. net must be set
    // first.
    std::vector<halvex_test::LoopbackHttp::Request> StarUploads() {
        net->OnUpdate();
        std::vector<halvex_test::LoopbackHttp::Request> uploads;
        for (const auto& r : world->http.Requests()) {
            if (r.path.ends_with("GameStaticData20005")) {
                uploads.push_back(r);
            }
        }
        return uploads;
    }
    // Borrowed from the world, which owns it; null until a test fills it in.
    OrvelBasic::Common::NetMgr* net = nullptr;
};

TEST_F(StarPopUp, NewStarsAreBookedAndSentToTheStarRanking) {
    net = world->net.get();
    // The level had one star and three were just won. Its entry rises to three and the total grows
    // by the difference only: 6 + (3 - 1) = 8.
    SeveCtrl::SeveLevel(0, 1, 1);
    SeveCtrl::AllStar() = 6;
    main->CurrUnits = 0;
    main->CurrLevel = 1;
    main->GetStarNum = 3;
    UI_USS* pop = OpenReady();
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->UIType(), OrvelBasic::UI::UIType::WarningUI);
    ASSERT_NE(pop->gc, nullptr);
    EXPECT_EQ(pop->gc->Units, 0);
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[0][1], 3);
    EXPECT_EQ(SeveCtrl::AllStar(), 8);
    EXPECT_EQ(pop->AllStar->text(), "8");
    EXPECT_TRUE(pop->Mask->interactable());
    EXPECT_TRUE(pop->gc->Flying());
    // The upload travels over a real local connection and arrives some time later, so the manager
    // is pumped until exactly one request is there.
    ASSERT_TRUE(halvex_test::PumpUntil([&] { net->OnUpdate(); }, [&] { return StarUploads().size() == 1; }));
    EXPECT_NE(StarUploads()[0].body.size(), 0u);
    // Without reading the save back in, the next check would only see the value still held in
    // memory.
    Reload();
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[0][1], 3) << "saved";

    ASSERT_TRUE(driver->Press("btn_Return"));
    Frames(1);
    EXPECT_FALSE(driver->IsOpen("UI/UI_USS"));
}

TEST_F(StarPopUp, WithoutNewStarsItOnlyShowsTheGifts) {
    net = world->net.get();
    // Three stars are saved and only two were won this time. A poorer result must lower neither
    // the level's stars nor the total, and nothing flies or is uploaded.
    SeveCtrl::SeveLevel(2, 0, 3);
    SeveCtrl::AllStar() = 3;
    main->CurrUnits = 2;
    main->CurrLevel = 0;
    main->GetStarNum = 2;
    UI_USS* pop = OpenReady();
    ASSERT_NE(pop, nullptr);
    ASSERT_NE(pop->gc, nullptr);
    EXPECT_EQ(pop->gc->Units, 2);
    EXPECT_FALSE(pop->gc->Flying());
    EXPECT_EQ(SeveCtrl::LevelStarInfo()[2][0], 3);
    EXPECT_EQ(SeveCtrl::AllStar(), 3);
    EXPECT_EQ(pop->AllStar->text(), "3");
    EXPECT_FALSE(pop->Mask->interactable());
    // Gives an unwanted upload time to show up before the list is checked for being empty.
    Frames(5);
    EXPECT_TRUE(StarUploads().empty());
    // A tap on the dimmed backdrop above the panel closes it.
    driver->driver().Tap({540, 60});
    Frames(1);
    EXPECT_FALSE(driver->IsOpen("UI/UI_USS"));
}

// --- pictures --------------------------------------------------------------------------------

class LevelPictures : public ::testing::Test {
protected:
    // An unset and an empty variable both skip the test. The skip keeps the test body from
    // running, so Draw can rely on out being filled in and the folder being there.
    void SetUp() override {
        const char* dir = std::getenv("HALVEX_SCREENSHOT_DIR");
        if (!dir || !*dir) {
            GTEST_SKIP() << "set HALVEX_SCREENSHOT_DIR to draw the pictures";
        }
        out = dir;
        std::filesystem::create_directories(out);
    }

    /// Draws the level selection (open and locked chapters) and the star pop-up at w x h.
    void Draw(int w, int h, Language language) {
        // Keeps the runs apart: with "en-600x800" in both the data folder and the picture names,
        // no run reads another's save or overwrites its pictures.
        const std::string tag =
            (language == Language::English ? "en-" : "zh-") + std::to_string(w) + "x" + std::to_string(h);
        engine::AppOptions options;
        options.headless = true;
        options.windowWidth = w;
        options.windowHeight = h;
        options.dataDir = out / ("data-" + tag);
        auto app = std::make_unique<engine::App>(options);
        ASSERT_TRUE(app->Init());
        RegisterGameUIComponents();
        halvex_test::RegisterLevelScreenComponents();
        engine::tween::TweenManager::Install(app->loop());
        auto root = engine::RectTransform::CreateUIObject("Canvas");
        root->AddComponent<engine::Canvas>();
        auto* scaler = root->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1080, 1920});
        scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
        root->AddComponent<engine::GraphicRaycaster>();
        auto mainObject = engine::RectTransform::CreateUIObject("Main");
        auto& mainRect = static_cast<engine::RectTransform&>(mainObject->transform());
        // Anchors at opposite corners with no size difference make Main cover the whole canvas at
        // every window size.
        mainRect.SetAnchors({0, 0}, {1, 1});
        mainRect.SetSizeDelta({0, 0});
        root->AddChild(std::move(mainObject));
        // The scene takes over root here, so its components and the Main child have to be attached
        // before this.
        app->scene().Adopt(std::move(root));

        // Set before the screens are created, so that they are built in the language being drawn.
        LanguageCtrl::Run().CurrLanguage = language;
        std::string error;
        auto shipped = LevelSetting::LoadAsset(
            std::string(HALVEX_SOURCE_DIR) + "/assets/Setting/LevelSetting.json", error);
        ASSERT_TRUE(shipped) << error;
        {
            // The world works with a raw pointer to the settings, so shipped has to outlive it.
            // The enclosing block ends the world before the app is torn down below.
            halvex_test::LevelWorld world(shipped.get());
            ASSERT_TRUE(world.loaded);
            SeveCtrl::SeveInfo(GameInfo::TheKey, 3);
            // 200 seconds ago at 10,000,000 units to the second. That leaves 400 seconds of the
            // ten-minute wait, so the picture has a count-down near 06:40 to show.
            SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(world.now - 2'000'000'000));
            // Opens the whole first chapter and four levels of the second, and leaves the third
            // locked for the second picture.
            SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, "1_3");
            SeveCtrl::SeveInfoStr(GameInfoStr::CurrLevel, "1_3");
            // The outer index is the chapter, the inner one the level. Levels not listed here get
            // no stars.
            const std::vector<std::vector<std::int32_t>> stars{{3, 3, 2, 3, 1, 3, 3, 2}, {3, 2, 1}};
            for (std::size_t u = 0; u < stars.size(); ++u) {
                for (std::size_t l = 0; l < stars[u].size(); ++l) {
                    SeveCtrl::SeveLevel(static_cast<int>(u), static_cast<int>(l), stars[u][l]);
                }
            }
            SeveCtrl::SeveGift(0, 0);
            // The sum of the stars listed above, 20 in the first chapter and 6 in the second; it
            // has to be changed along with them.
            SeveCtrl::AllStar() = 26;
            auto* level = world.mgr->CreateUIByPath<UI_Level>("UI/UI_Level");
            ASSERT_NE(level, nullptr);
            Steps(*app, 40);
            Shot(*app, "level-open-" + tag);
            // Page index 2 is the third chapter, with every level locked; the steps that follow
            // let the page come to rest before the picture.
            level->Scroll->GetComponent<ScrollDa>()->ScrollToItem(2);
            Steps(*app, 40);
            Shot(*app, "level-locked-" + tag);

            // The last level of the first chapter was saved with two stars above. Winning three
            // makes one star new, so the pop-up is drawn with something to book.
            world.main->CurrUnits = 0;
            world.main->CurrLevel = 7;
            world.main->GetStarNum = 3;
            world.mgr->CreateUIByPath<UI_USS>("UI/UI_USS");
            Steps(*app, 150);
            Shot(*app, "stars-" + tag);
            // The screens are closed and a step is run while the world they use still exists, as
            // it ends with this block.
            world.mgr->CloseAll(true);
            Steps(*app, 1);
        }
        // The language belongs to a shared object that outlives this app, so it is put back for
        // whatever runs next.
        LanguageCtrl::Run().CurrLanguage = Language::Chinese;
        app.reset();
    }
    // Advances the app frame by frame. A failed step marks the test as failed and ends this loop,
    // but not Draw, which called it.
    static void Steps(engine::App& app, int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(app.Step());
        }
    }
    // A picture that cannot be written is reported with its reason, and the remaining pictures are
    // still drawn.
    void Shot(engine::App& app, const std::string& name) {
        std::string error;
        EXPECT_TRUE(app.graphics().SaveScreenshot(out / (name + ".png"), error)) << error;
    }

    std::filesystem::path out;
};

TEST_F(LevelPictures, LevelSelectionAndStarPopUp) {
    // HALVEX_SCREENSHOT_SIZE ("600x800") draws one size only: the drawing is slow in debug builds.
    const char* only = std::getenv("HALVEX_SCREENSHOT_SIZE");
    for (Language language : {Language::Chinese, Language::English}) {
        // The first size has the 9:16 shape of the reference layout, the second is much taller and
        // the third much squarer, so the layout is seen stretched both ways.
        for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 2520}, std::pair{600, 800}}) {
            // The null test comes first, so the comparison never sees a null pointer. The text
            // must match exactly; a size that is not in the list draws nothing.
            if (!only || !*only || std::to_string(w) + "x" + std::to_string(h) == only) {
                Draw(w, h, language);
            }
        }
    }
}

} // namespace
