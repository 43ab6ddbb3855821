// The award pop-up and the tip toast, opened through the screen manager headless from their
// shipped templates and driven by button name.
#include "LogCapture.h"
#include "ScreenTestKit.h"
#include "game/base/CarSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/UI_Award.h"
#include "game/screens/UI_Tip.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The shipped pop-up templates over the screen world, with small tuning.
class PopupScreens : public halvex_test::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        UseShipped({"UI_Award", "UI_Tip"});
        // Four cars are sized before the save loads, because the save's tables follow this list
        // and the tests index car 2 in them.
        cars.Players.resize(4);
        cars.Players[2].Rank = CarGrade::Epic;
        game.ADLoadFileTip = "广告未加载";
        // The second entry is the one the English cases read. Its "Epic!" differs by the
        // exclamation mark from the "Epic" shown in Chinese, so a label taken from the wrong
        // source fails.
        languages.Setting.resize(2);
        languages.Setting[1].CarGrade = {"Normal", "Rare", "Super rare", "Epic!", "Ultra"};
        ASSERT_TRUE(SeveCtrl::Load());
        // Records each payment for the tests to compare. Null args leave both pointers null, and
        // the assertion then returns from this handler alone, so the test goes on with nothing
        // recorded. The handler captures the fixture and has to be unregistered before the fixture
        // goes.
        collected = EventManager::RegisterEvent(EventKey::GOLDPS, [this](EventMessageArgs* args) {
            const auto* type = args ? args->GetMessage<TaskAward>("type") : nullptr;
            const auto* num = args ? args->GetMessage<std::int32_t>("num") : nullptr;
            ASSERT_TRUE(type && num) << "GOLDPS carries type (TaskAward) and num (int32)";
            paid.emplace_back(*type, *num);
        });
    }
    void TearDown() override {
        // Empty when SetUp stopped at its load assertion, since TearDown runs even then.
        if (collected) {
            EventManager::UnRegisterEvent(EventKey::GOLDPS, *collected);
        }
        ScreenScene::TearDown();
        // The hook outlives the fixture, so it is cleared here rather than left set for whichever
        // test runs next.
        TaskCtrl::CradeAwardUI = nullptr;
    }

    // Looks in the fixture's own manager, not in main->UIMgr, so it still answers after a test has
    // cleared the latter. Null when no such screen is found.
    UI_Award* Award() const { return dynamic_cast<UI_Award*>(mgr->GetUIByPath("UI/UI_Award")); }
    UI_Tip* Tip() const { return dynamic_cast<UI_Tip*>(mgr->GetUIByPath("UI/UI_Tip")); }
    /// Taps the dimmed backdrop above the panel.
    void TapBackdrop() { driver->driver().Tap({540, 1860}); }
    /// Taps the collect button. The tap hides the button at once (the panel's content goes as it
    /// slides out), so the driver's own check after the tap cannot tell: the effects do.
    void PressCollect() { (void)driver->Press("btn_MaskBg"); }
    /// Opens the award and lets its panel slide in until the prize shows.
    UI_Award* OpenShown(TaskAward task, std::int32_t num, std::int32_t logo) {
        UI_Award::CradeAwardUI(task, num, logo);
        Frames(8);
        UI_Award* award = Award();
        // A fatal assertion cannot be used in a function that returns a value, so a failure here
        // still returns the pointer, possibly null, and callers must check it.
        EXPECT_TRUE(award && award->Shown());
        return award;
    }

    std::optional<EventHandler> collected;
    // GOLDPS payments in order of arrival, as kind and number; they add up over a whole test.
    std::vector<std::pair<TaskAward, std::int32_t>> paid;
};

TEST_F(PopupScreens, AwardOpensOnItsLayerAndCollectsOnceAfterThePrizeShows) {
    UI_Award::CradeAwardUI(TaskAward::Gold, 250, 0);
    UI_Award* award = Award();
    ASSERT_NE(award, nullptr);
    EXPECT_EQ(award->UIType(), OrvelBasic::UI::UIType::BannerUI);
    EXPECT_EQ(award->transform().Parent(), mgr->GetUIParent(award->UIType()));

    // While the panel slides in nothing is shown or granted yet: a tap on the backdrop waits.
    Frames(1);
    EXPECT_FALSE(award->Shown());
    // This tap comes too early to count: the award must still be open with nothing paid once the
    // panel has slid in.
    TapBackdrop();
    Frames(8);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Award"));
    EXPECT_TRUE(paid.empty());
    ASSERT_TRUE(award->Shown());
    EXPECT_EQ(award->Num->text(), "250");

    // Collecting slides out; a second tap meanwhile pays nothing more.
    PressCollect();
    TapBackdrop();
    EXPECT_TRUE(paid.empty()) << "GOLDPS waits for the closing slide";
    Frames(8);
    // Comparing the whole list also proves that the second tap added no second payment.
    EXPECT_EQ(paid, (std::vector<std::pair<TaskAward, std::int32_t>>{{TaskAward::Gold, 250}}));
    EXPECT_FALSE(driver->IsOpen("UI/UI_Award"));
}

TEST_F(PopupScreens, AwardShowsEachKindOfPrize) {
    struct Case {
        TaskAward task;
        std::int32_t num;
        Language language;
        std::string label;
        bool awardShown;
        bool carGranted;
    };
    // The number is an amount for gold but an index for a car: car 2 has rank Epic, so English
    // shows "Epic!" from the fixture's table. The theme case expects an empty label and a hidden
    // award object.
    const Case cases[] = {
        {TaskAward::Gold, 75, Language::Chinese, "75", true, false},
        {TaskAward::Car, 2, Language::English, "Epic!", true, true},
        {TaskAward::Car, 2, Language::Chinese, "Epic", true, true},
        {TaskAward::Theme, 1, Language::English, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.task));
        // Cleared for each case, because the car cases grant car 2 and the theme case after them
        // expects it not owned.
        SeveCtrl::PlayerCar()[2] = false;
        LanguageCtrl::Run().CurrLanguage = c.language;
        UI_Award* award = OpenShown(c.task, c.num, 1);
        ASSERT_NE(award, nullptr);
        EXPECT_EQ(award->Num->text(), c.label);
        EXPECT_EQ(award->Award->gameObject().activeSelf(), c.awardShown);
        EXPECT_EQ(SeveCtrl::PlayerCar()[2], c.carGranted);
        if (c.task == TaskAward::Theme) {
            TapBackdrop();
        } else {
            PressCollect();
        }
        Frames(8);
        // Earlier cases' payments are still in the list, so only the newest is compared.
        EXPECT_EQ(paid.back(), std::make_pair(c.task, c.num));
        Frames(1);
    }
    EXPECT_FALSE(driver->IsOpen("UI/UI_Award"));
}

TEST_F(PopupScreens, AwardLogoIsPickedByKindAndLanguageAndUnfoldsToFullWidth) {
    halvex_test::LogCapture log;
    LanguageCtrl::Run().CurrLanguage = Language::English;
    UI_Award* award = OpenShown(TaskAward::Gold, 10, 1);
    ASSERT_NE(award, nullptr);
    // The log is where the chosen picture can be seen: the fixture copies only the two templates
    // into the assets folder.
    auto lines = log.TakeTexts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("RewardLogo/Award4.png") != std::string::npos;
    })) << "a task's logo in English is Award4.png";
    // Without the picture the logo draws its title, in the run's language.
    EXPECT_EQ(award->LogoTitle->text(), "TASK REWARD");
    EXPECT_TRUE(award->AwardLogo->gameObject().activeSelf());

    auto* rect = award->AwardLogo->rectTransform();
    EXPECT_GT(award->wide, 0.0f);
    EXPECT_LT(rect->SizeDelta().x, award->wide) << "the logo starts narrow";
    // Two seconds of frames, enough for the unfolding to finish and clear its flag.
    Frames(120, 1.0 / 60);
    EXPECT_FALSE(award->isUnfold);
    EXPECT_FLOAT_EQ(rect->SizeDelta().x, award->wide);
}

TEST_F(PopupScreens, TaskPaymentOpensTheAwardThroughTheHook) {
    ASSERT_TRUE(TaskCtrl::CradeAwardUI);
    TaskCtrl::CradeAwardUI(TaskAward::Theme, 3, 1);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Award"));
    EXPECT_EQ(UI_Award::Run().Task, TaskAward::Theme);
    EXPECT_EQ(UI_Award::Run().NumOrID, 3);
    EXPECT_EQ(UI_Award::Run().AwardLogoType, 1);
}

TEST_F(PopupScreens, AwardWithoutScreenManagerLogsAndOpensNothing) {
    halvex_test::LogCapture log;
    // Only the controller's pointer is cleared; the fixture still owns the manager, so the lookup
    // below can show that nothing opened.
    main->UIMgr = nullptr;
    UI_Award::CradeAwardUI(TaskAward::Gold, 5, 0);
    // The request is stored in the run state even though no screen could open.
    EXPECT_EQ(UI_Award::Run().NumOrID, 5);
    EXPECT_EQ(Award(), nullptr);
    EXPECT_FALSE(log.TakeTexts().empty());
    EXPECT_EQ(UI_Tip::Create("x"), nullptr);
}

TEST_F(PopupScreens, TipShowsItsTextRisesAndCloses) {
    struct Case {
        std::string given;
        std::string shown;
    };
    // An empty text falls back to the ADLoadFileTip set in the fixture; other text is shown as
    // given.
    for (const Case& c : {Case{"", "广告未加载"}, Case{"Shop opens soon", "Shop opens soon"}}) {
        SCOPED_TRACE(c.given);
        UI_Tip* tip = UI_Tip::Create(c.given);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->UIType(), OrvelBasic::UI::UIType::TopUI);
        Frames(1, 0.05);
        ASSERT_NE(tip->ContentText(), nullptr);
        EXPECT_EQ(tip->ContentText()->text(), c.shown);
        auto* mover = static_cast<engine::RectTransform*>(tip->transform().Find("Tip"));
        // The tip is now 0.05 + 5 × 0.1 = 0.55 seconds old, caught partway up. The six frames
        // further down bring it to 1.15 seconds, past its one-second life.
        Frames(5, 0.1);
        EXPECT_TRUE(driver->IsOpen("UI/UI_Tip"));
        EXPECT_GT(mover->AnchoredPosition().y, 0.0f);
        EXPECT_LT(mover->AnchoredPosition().y, UI_Tip::RiseTo);
        Frames(6, 0.1);
        EXPECT_FALSE(driver->IsOpen("UI/UI_Tip"));
        Frames(1);
    }
}

TEST_F(PopupScreens, TipStillOnScreenTakesTheNewerTextAndRisesAgain) {
    UI_Tip* tip = UI_Tip::Create("first");
    Frames(8, 0.1);
    ASSERT_TRUE(driver->IsOpen("UI/UI_Tip"));
    EXPECT_EQ(UI_Tip::Create("second"), tip) << "one toast at a time";
    EXPECT_EQ(tip->ContentText()->text(), "second");
    // 1.3 seconds after the first tip but 0.5 after the second, so it is open only if the newer
    // text restarted the time. Seven more frames make 1.2 seconds since the second, and it closes.
    Frames(5, 0.1);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Tip")) << "the newer tip gets its full second";
    Frames(7, 0.1);
    EXPECT_FALSE(driver->IsOpen("UI/UI_Tip"));
}

} // namespace
