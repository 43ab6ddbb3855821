// The shop and the lottery draw opened from their shipped templates in a never-started game: the
// doubling price in 32-bit integers, the entries' grades and covers, the ownership check, the
// draw's candidates and seed, and the hall's shop button with the shop setting on.

#include "LogCapture.h"
#include "ScreenTestKit.h"
#include "game/base/CarSetting.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/screens/DrawPrice.h"
#include "game/screens/ShopItemCtrl.h"
#include "game/screens/UI_Draw.h"
#include "game/screens/UI_Hall.h"
#include "game/screens/UI_Shop.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/UIMgr.h"
#include "game/world/PropComponents.h"
#include "game/world/RecordComponents.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace {

// The price is the base shifted left by the number of earlier draws, so 2 draws at 100 give 100 *
// 4 = 400. The result is an optional, and an empty one means that no price exists because the
// doubled value would pass 2147483647.
TEST(DrawPrice, DoublesFromTheBasePriceAndRefusesWhatDoesNotFitIn32Bits) {
    struct Case {
        // Signed, so a damaged save can bring in a negative count; it is priced like 0 draws.
        std::int32_t draws;
        std::uint16_t base;
        std::optional<std::int32_t> price;
    };
    // The rows sit on both sides of the limit. 1 doubled 30 times fits, while 2 doubled 30 times
    // and 1 doubled 31 times both reach 2^31, one too many. 65535 << 15 is 2147450880 and still
    // fits; one more doubling does not. A base of 0 stays 0 even at 40 draws, a shift wider than
    // the type, so zero has to be settled before the range check refuses it.
    const Case cases[] = {
        {0, 100, 100},
        {1, 100, 200},
        {2, 100, 400},
        {-3, 100, 100}, // a damaged count
        {30, 1, 1 << 30},
        {30, 2, std::nullopt},
        {31, 1, std::nullopt},
        {1000, 100, std::nullopt},
        {15, 65535, 65535 << 15},
        {16, 65535, std::nullopt},
        {40, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawPrice::Of(c.draws, c.base), c.price) << c.draws << " draws at " << c.base;
    }
}

// The colours are six hex digits without a leading sign. A value outside the five grades gives an
// empty text and no tint, so a caller has to check the optional before using it.
TEST(ShopItemCtrl, GradeColoursFollowTheGrades) {
    EXPECT_EQ(ShopItemCtrl::GradeColor(CarGrade::Normal), "f9f2a3");
    EXPECT_EQ(ShopItemCtrl::GradeColor(CarGrade::Rare), "48a7ff");
    EXPECT_EQ(ShopItemCtrl::GradeColor(CarGrade::SuperRare), "e123fd");
    EXPECT_EQ(ShopItemCtrl::GradeColor(CarGrade::Epic), "f41b81");
    EXPECT_EQ(ShopItemCtrl::GradeColor(CarGrade::UltraRare), "fbb611");
    EXPECT_EQ(ShopItemCtrl::GradeColor(static_cast<CarGrade>(9)), "");
    EXPECT_FALSE(ShopItemCtrl::GradeTint(static_cast<CarGrade>(9)));
    const engine::Color rare = *ShopItemCtrl::GradeTint(CarGrade::Rare);
    // Each pair of hex digits becomes a channel from 0 to 1 by dividing by 255: 0x48 is 72, and 72
    // / 255 is about 0.282. The tolerance covers float rounding.
    EXPECT_NEAR(rare.r, 0x48 / 255.0f, 1e-6);
    EXPECT_NEAR(rare.g, 0xa7 / 255.0f, 1e-6);
    EXPECT_NEAR(rare.b, 1.0f, 1e-6);
}

/// The shipped shop, draw, hall and tip over eight cars (1, 2, 3 and 6 from the lottery, as
/// shipped) and three themes, with a draw base price of 100.
class ShopScreens : public halvex_test::ScreenScene {
protected:
    // The base set-up comes first because the lines below use its directory, tuning tables and
    // game controller. The tables are filled before SeveCtrl::Load, which shapes the saved tables
    // by them.
    void SetUp() override {
        ScreenScene::SetUp();
        RegisterPropComponents();
        RegisterRecordComponents();
        UseShipped({"UI_Shop", "UI_Draw", "UI_Hall", "UI_Select", "UI_Award", "UI_Tip"});
        // The car and theme pictures the templates name.
        const std::filesystem::path textures = "Assets/Zandor/Resources/Texture";
        for (const char* folder : {"Car", "Theme"}) {
            std::filesystem::create_directories(assetsDir / textures / folder);
            // Without options, this copies the files directly inside the folder and leaves out its
            // subfolders. It fails on a file that is already there, so the target must start
            // empty.
            std::filesystem::copy(std::filesystem::path(HALVEX_SOURCE_DIR) / "assets" / textures / folder,
                                  assetsDir / textures / folder);
        }
        game.DrawGold = 100;
        game.WaitTip = "商店即将开放";
        // The number of themes is the number of colours here.
        game.MapColor.resize(3);
        cars.Players.resize(8);
        for (std::size_t i = 0; i < cars.Players.size(); ++i) {
            // Grades repeat after five cars: car 2 gets grade 2, and car 7 gets 7 % 5 = 2 again.
            cars.Players[i].Rank = static_cast<CarGrade>(i % 5);
            cars.Players[i].ObContent = "win car " + std::to_string(i);
        }
        // Taking these three out of the lottery leaves 1, 2, 3 and 6 to be won, since car 0 is
        // owned from the start.
        for (std::size_t i : {4, 5, 7}) {
            cars.Players[i].ObType = ObtainType::Task;
        }
        languages.Setting.resize(2);
        languages.Setting[0].CarGrade = {"普通", "稀有", "超稀有", "史诗", "传说"};
        tasks.AllTask = {ATask{0, TaskType::Run, "Drive 100 m", 100, 0, 0, TaskAward::Gold, 50}};
        main->Tasks = &tasks;
        ASSERT_TRUE(SeveCtrl::Load());
        SeveCtrl::SeveInfo(GameInfo::IsAgainGame, 1);
        // Needs main->Tasks from above, as the task is looked up in that list.
        TaskCtrl::GetTask(0);
        // The handler captures this fixture, so the returned handle is kept for TearDown to remove
        // it before the fixture dies.
        drawOver = EventManager::RegisterEvent(EventKey::DRAWOVER, [this](EventMessageArgs*) { ++draws; });
    }
    // GoogleTest also calls this after a failed assertion in SetUp, when the handler may not be
    // registered yet; hence the check.
    void TearDown() override {
        if (drawOver) {
            EventManager::UnRegisterEvent(EventKey::DRAWOVER, *drawOver);
        }
        ScreenScene::TearDown();
        TaskCtrl::Reset();
    }
    // Returns null when the panel is not open or has another class, so callers assert on it first.
    // The frames add up to 20 * 0.02 = 0.4 seconds.
    UI_Shop* OpenShop() {
        mgr->CreateUIByPath("UI/UI_Shop", true);
        Frames(20, 0.02); // the panel slides in
        return dynamic_cast<UI_Shop*>(mgr->GetUIByPath("UI/UI_Shop"));
    }
    UI_Draw* OpenedDraw() { return dynamic_cast<UI_Draw*>(mgr->GetUIByPath("UI/UI_Draw")); }

    // The game controller points at this list, so it has to live as long as the fixture.
    Task tasks;
    std::optional<EventHandler> drawOver;
    int draws = 0;
};

TEST_F(ShopScreens, EntriesShowGradesAndCoversAndOnlyOwnedItemsCanBeChosen) {
    // Saved before the shop opens, so the entries come up with car 3 and theme 1 already
    // uncovered.
    SeveCtrl::SeveCar(3);
    SeveCtrl::SeveTheme(1);
    UI_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->Cars.size(), 8u);
    EXPECT_TRUE(SeveCtrl::PlayerCar()[0]) << "the starting car is owned without being stored";
    EXPECT_FALSE(shop->Cars[0]->Mask->activeSelf());
    EXPECT_FALSE(shop->Cars[3]->Mask->activeSelf());
    // The hint on how to win a car is blank once the car is owned; car 2 below still shows its own
    // hint.
    EXPECT_EQ(shop->Cars[3]->GetConent->text(), "");
    EXPECT_TRUE(shop->Cars[2]->Mask->activeSelf());
    EXPECT_EQ(shop->Cars[2]->GetConent->text(), "win car 2");
    EXPECT_EQ(shop->Cars[2]->Rank->text(), "超稀有");
    const engine::Color superRare = *ShopItemCtrl::GradeTint(CarGrade::SuperRare);
    // Red alone identifies the grade, since 0xe1 differs from the red of the other four colours.
    // Exact comparison works because both sides come from the same tint.
    EXPECT_EQ(shop->Cars[2]->Rank->color().r, superRare.r);
    EXPECT_FALSE(shop->ThemesClose[0]->activeSelf());
    EXPECT_FALSE(shop->ThemesClose[1]->activeSelf());
    EXPECT_TRUE(shop->ThemesClose[2]->activeSelf());

    // Tapping a locked car or theme changes nothing; owned ones are saved at once.
    ASSERT_TRUE(driver->Press("btn_SanLunChe")); // car 2, locked
    ASSERT_TRUE(driver->Press("btn_Zi"));        // theme 2, locked
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastCar], 0);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastTheme], 0);
    // Indexes outside the tables are answered with false instead of being looked up.
    EXPECT_FALSE(shop->SelectACar(99));
    EXPECT_FALSE(shop->SelectATheme(-1));
    ASSERT_TRUE(driver->Press("btn_ShengHuaChe")); // car 3
    ASSERT_TRUE(driver->Press("btn_Cheng"));       // theme 1
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastCar], 3);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastTheme], 1);
    EXPECT_EQ(shop->Selected(), shop->Cars[3].Get());
    EXPECT_EQ(shop->SelectedTheme(), shop->Themes[1].Get());

    // Random choice follows the toggle.
    shop->Range->SetIsOn(true);
    EXPECT_TRUE(main->IsRangeCar);
    shop->Range->SetIsOn(false);
    EXPECT_FALSE(main->IsRangeCar);
}

// The button works if the gold reaches the price and at least one lottery car is not owned. The
// cover is the exact opposite of the button, so the two must change together.
TEST_F(ShopScreens, TheDrawIsCoveredUnlessTheGoldPaysItAndALotteryCarIsLeft) {
    struct Case {
        std::int32_t gold;
        std::int32_t drawNum;
        bool allOwned;
        bool can;
        const char* price;
    };
    // Two earlier draws cost 400, so 350 is refused and exactly 400 is enough. The third row has
    // plenty of gold but nothing left to win, and still shows its price of 100.
    const Case cases[] = {
        {350, 2, false, false, "400"},
        {400, 2, false, true, "400"},
        {1000000, 0, true, false, "100"},
        {1000000, 40, false, false, "--"}, // a damaged count: no price any gold pays
    };
    UI_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        SeveCtrl::SeveInfo(GameInfo::Gold, c.gold);
        SeveCtrl::SeveInfo(GameInfo::DrawNum, c.drawNum);
        for (std::size_t id : {1, 2, 3, 6}) {
            // Edited in place rather than through SeveCar, which lets a row take cars away again
            // after another row granted them.
            SeveCtrl::PlayerCar()[id] = c.allOwned;
        }
        // The direct edits above do not redo the check for a complete lottery set, so it is asked
        // for here before the shop reads the answer.
        SeveCtrl::JudgeHaveAllCars();
        shop->ShowDrawGold();
        EXPECT_EQ(shop->Draw->interactable(), c.can);
        EXPECT_EQ(shop->DrawMask->activeSelf(), !c.can);
        EXPECT_EQ(shop->Gold->text(), c.price);
        EXPECT_EQ(shop->SGold->text(), std::to_string(c.gold));
        // Even a click that gets past the cover opens no draw.
        if (!c.can) {
            shop->Draw->Press();
            // Gives a wrongly opened draw a frame to appear before its absence is checked.
            Frames(1);
            EXPECT_EQ(OpenedDraw(), nullptr);
        }
    }
}

// One earlier draw makes the price 200, so 250 gold leaves 50. The count then becomes 2, which
// makes the next price 400.
TEST_F(ShopScreens, ADrawGrantsALotteryCarPaysAndRefreshesTheShopWhenItCloses) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 250);
    SeveCtrl::SeveInfo(GameInfo::DrawNum, 1);
    UI_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(driver->Press("btn_Draw"));
    Frames(1, 0.02);
    UI_Draw* draw = OpenedDraw();
    ASSERT_NE(draw, nullptr);
    const std::int32_t won = draw->Won();
    EXPECT_TRUE(won == 1 || won == 2 || won == 3 || won == 6) << won;
    // The car, the payment and the count are settled as the draw opens, before the reveal. A
    // player who leaves during the animation has already paid and already owns the car.
    EXPECT_TRUE(SeveCtrl::PlayerCar()[static_cast<std::size_t>(won)]);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 50);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::DrawNum], 2);
    EXPECT_EQ(shop->SGold->text(), "250") << "the shop refreshes when the draw ends";
    // Two seconds of game time let the reveal finish; the tap that closes the draw comes after it.
    Frames(100, 0.02);
    EXPECT_TRUE(draw->Revealed());
    ASSERT_TRUE(driver->Press("btn_MaskBg"));
    Frames(1, 0.02);
    (void)driver->Press("btn_Mask"); // a second tap while it slides out
    EXPECT_EQ(draws, 1) << "one DRAWOVER per draw";
    EXPECT_EQ(shop->SGold->text(), "50");
    EXPECT_EQ(shop->Gold->text(), "400");
    EXPECT_FALSE(shop->Cars[static_cast<std::size_t>(won)]->Mask->activeSelf());
    // The panel stays registered while it slides out, so its removal is checked 0.6 seconds later.
    Frames(30, 0.02);
    EXPECT_EQ(OpenedDraw(), nullptr);
}

// The seed comes from the whole game second and the pick is an index into the candidates, so equal
// seconds and equal candidates give the same car.
TEST_F(ShopScreens, DrawsInTheSameSecondPickTheSameIndexAndAnEmptyPoolPaysNothing) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 100000);
    mgr->CreateUIByPath("UI/UI_Draw", true);
    // Steps of a millisecond keep both draws inside one game second.
    Frames(1, 0.001);
    UI_Draw* first = OpenedDraw();
    ASSERT_NE(first, nullptr);
    const std::int32_t won = first->Won();
    first->Close();
    Frames(1, 0.001);
    // The same candidates again within the same game second: the same car.
    SeveCtrl::PlayerCar()[static_cast<std::size_t>(won)] = false;
    SeveCtrl::JudgeHaveAllCars();
    mgr->CreateUIByPath("UI/UI_Draw", true);
    Frames(1, 0.001);
    ASSERT_NE(OpenedDraw(), nullptr);
    EXPECT_EQ(OpenedDraw()->Won(), won);
    OpenedDraw()->Close();
    Frames(1, 0.001);

    for (std::size_t id : {1, 2, 3, 6}) {
        SeveCtrl::PlayerCar()[id] = true;
    }
    SeveCtrl::JudgeHaveAllCars();
    // Read just before the third opening, so the comparison below covers that opening alone.
    const std::int32_t gold = SeveCtrl::PlayerInfo()[GameInfo::Gold];
    const std::int32_t drawNum = SeveCtrl::PlayerInfo()[GameInfo::DrawNum];
    halvex_test::LogCapture log;
    mgr->CreateUIByPath("UI/UI_Draw", true);
    Frames(2, 0.02);
    EXPECT_EQ(OpenedDraw(), nullptr) << "closed at once";
    const auto lines = log.TakeTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "没有可以抽的车了"), lines.end());
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], gold);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::DrawNum], drawNum);
}

// With the setting off, the tip opens and the hall stays. With it on, the shop replaces the hall.
TEST_F(ShopScreens, HallShopButtonOpensTheShopOnlyWithTheSettingOn) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 1000); // the shop button shows once a draw is affordable
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        main->ShopEnabled = enabled;
        main->OpenHall();
        Frames(1, 0.02);
        ASSERT_TRUE(driver->Press("btn_Shop"));
        Frames(1, 0.02);
        EXPECT_EQ(driver->IsOpen("UI/UI_Shop"), enabled);
        EXPECT_EQ(driver->IsOpen("UI/UI_Tip"), !enabled);
        EXPECT_EQ(driver->IsOpen("UI/UI_Hall"), !enabled);
        // Clears the screens of this round, so that the next one does not find its panel already
        // open.
        mgr->CloseAll(true);
        Frames(1, 0.02);
    }
}

TEST_F(ShopScreens, ReturnLeadsBackToTheHallAndUnknownButtonsAreLogged) {
    // The shipped template gets one extra button with a name the shop has no branch for. It is
    // written back before the shop opens, since the panel is built from the file at that moment.
    auto tree = nlohmann::json::parse(halvex_test::ReadShipped("UI_Shop"));
    tree["children"].push_back({{"name", "btn_Mystery"},
                                {"rect",
                                 {{"anchorMin", {0, 0}},
                                  {"anchorMax", {0, 0}},
                                  {"sizeDelta", {200, 200}},
                                  {"anchoredPosition", {150, 900}}}},
                                {"components", {{{"type", "Image"}}, {{"type", "Button"}}}},
                                {"children", nlohmann::json::array()}});
    WriteAsset("UI/UI_Shop", tree.dump());
    ASSERT_NE(OpenShop(), nullptr);
    halvex_test::LogCapture log;
    ASSERT_TRUE(driver->Press("btn_Mystery"));
    const auto lines = log.TakeTexts();
    // The name of the button is appended to the message, which shows which template entry has no
    // action.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "没有这个按钮逻辑:  btn_Mystery"), lines.end());
    ASSERT_TRUE(driver->Press("btn_ShopReturn"));
    Frames(30, 0.02);
    EXPECT_TRUE(driver->IsOpen("UI/UI_Hall"));
    EXPECT_FALSE(driver->IsOpen("UI/UI_Shop"));
}

} // namespace
