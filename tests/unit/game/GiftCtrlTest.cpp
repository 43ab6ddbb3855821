// The chapter star gifts (GiftCtrl on the shipped chapter star objects "USS/USS_{u}") and the reward
// rule every gift shares.
#include "game/screens/GiftCtrl.h"

#include "LevelScreensKit.h"
#include "LogCapture.h"
#include "game/data/Reward.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Award.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using halvex_test::LevelScreens;

// Runs on the small tuning of the base fixture: chapter 0 has four levels and gifts at one, two
// and three big stars that pay 50 gold, car 3 and theme 2, and chapter 1 has one gift of type 7,
// which matches no reward.
class Gifts : public LevelScreens {
protected:
    // The position in the list is the level number, so {3, 3, 1, 0} writes levels 0 to 3. The
    // stars go into the save tables, not into a shown object, so call this before Make.
    static void SetStars(std::int32_t units, const std::vector<std::int32_t>& stars) {
        for (std::size_t l = 0; l < stars.size(); ++l) {
            SeveCtrl::SeveLevel(units, static_cast<std::int32_t>(l), stars[l]);
        }
    }

    /// The chapter's star object, made as the star pop-up makes it.
    GiftCtrl& Make(std::int32_t units) {
        // A second call replaces the first object, so a reference returned earlier must not be
        // used after it.
        if (object) {
            engine::Destroy(object);
            Frames(1);
        }
        std::string error;
        auto tpl = engine::Assets::TryLoad<engine::Template>("USS/USS_" + std::to_string(units), error);
        EXPECT_TRUE(tpl) << error;
        object = engine::Instantiate(*tpl->root(), &scene.Find("Canvas/Main")->transform());
        Frames(1);
        return *object->GetComponent<GiftCtrl>();
    }

    static std::vector<float> Fills(const GiftCtrl& gc, std::size_t n) {
        std::vector<float> fills;
        for (std::size_t i = 0; i < n; ++i) {
            // Rounding to hundredths lets the tests compare whole lists with literals such as 0.4f
            // by exact equality.
            fills.push_back(std::round(gc.Stars[i]->fillAmount() * 100) / 100);
        }
        return fills;
    }
    static std::vector<float> Bars(const GiftCtrl& gc, std::size_t n) {
        std::vector<float> bars;
        for (std::size_t i = 0; i < n; ++i) {
            bars.push_back(gc.Tiaos[i]->value());
        }
        return bars;
    }
    static std::vector<bool> Openable(const GiftCtrl& gc) {
        std::vector<bool> shown;
        for (const auto& button : gc.GiftBtns) {
            // An opened gift keeps its button active, so true means the gift has been reached, not
            // that it is still unopened.
            shown.push_back(button->gameObject().activeSelf());
        }
        return shown;
    }

    engine::GameObject* object = nullptr;
};

TEST_F(Gifts, SevenStarsOfFourLevelsMakeTwoBigStarsAndAStartedThird) {
    // The sum is 7 of 4 * 3 = 12: two full threes fill two big stars, and the one star left over
    // shows as 0.4 on the third. Two big stars are enough for the first two gifts but not for the
    // last, which needs three.
    SetStars(0, {3, 3, 1, 0});
    GiftCtrl& gc = Make(0);
    EXPECT_EQ(gc.allStarNum, 7);
    EXPECT_EQ(gc.currStarNum, 2);
    EXPECT_EQ(gc.maxStar, 12);
    EXPECT_EQ(Fills(gc, 4), (std::vector<float>{1, 1, 0.4f, 0}));
    EXPECT_EQ(Bars(gc, 3), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(gc.AllStar->text(), "7/12");
    EXPECT_FLOAT_EQ(gc.BigTiao->value(), 7.0f / 12.0f);
    EXPECT_EQ(Openable(gc), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(gc.CanGetPS[0]->activeSelf());
    EXPECT_TRUE(gc.GiftBtns[0]->gameObject().GetComponent<StarCtrl>()->isStart) << "an openable gift pulses";
    EXPECT_FALSE(gc.Bg->activeSelf());
}

TEST_F(Gifts, TwoNewStarsCompleteTheThirdBigStarWithItsBurst) {
    SetStars(0, {3, 3, 1, 0});
    GiftCtrl& gc = Make(0);
    // The pop-up saves the stars first, then animates them.
    SeveCtrl::SeveLevel(0, 2, 3);
    // The argument is the number of new stars, here 3 - 1 = 2, and that many flying icons appear.
    // The object still shows the 7 stars it read in Make, so the flight starts from the old
    // picture.
    gc.CreateGift(2);
    EXPECT_TRUE(gc.Mask->activeSelf());
    EXPECT_TRUE(gc.Star[0]->gameObject().activeSelf() && gc.Star[1]->gameObject().activeSelf());
    EXPECT_FALSE(gc.Star[2]->gameObject().activeSelf());

    std::vector<float> seen{std::round(gc.Stars[2]->fillAmount() * 100) / 100};
    bool burst = false;
    // The frame limit turns a flight that never ends into a failed assertion instead of a hang.
    for (int frame = 0; frame < 60 && gc.Flying(); ++frame) {
        Frames(1);
        float fill = std::round(gc.Stars[2]->fillAmount() * 100) / 100;
        // Keeps a value only when it changes, so the list does not depend on how many frames a
        // flight takes. The icons land one after the other: 8 stars give 0.55, 9 give 1.
        if (fill != seen.back()) {
            seen.push_back(fill);
        }
        // Remembered across frames, because the burst may have ended by the time the flight is
        // over.
        burst = burst || gc.StarPS[2]->IsPlaying();
    }
    ASSERT_FALSE(gc.Flying());
    EXPECT_EQ(seen, (std::vector<float>{0.4f, 0.55f, 1}));
    EXPECT_TRUE(burst);
    EXPECT_EQ(gc.AllStar->text(), "9/12");
    EXPECT_EQ(gc.currStarNum, 3);
    EXPECT_EQ(Openable(gc), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(gc.Mask->activeSelf());
    EXPECT_FALSE(gc.Star[0]->gameObject().activeSelf()) << "landed icons hide";
}

TEST_F(Gifts, TheLastStarsOfAChapterShowTheCompleteBackgroundAndEmptyTheBars) {
    // 11 of 12 stars are three big stars, so the three bars are full; the twelfth star completes
    // the fourth and sets the bars back to 0.
    SetStars(0, {3, 3, 3, 2});
    GiftCtrl& gc = Make(0);
    EXPECT_FALSE(gc.Bg->activeSelf());
    EXPECT_EQ(Bars(gc, 3), (std::vector<float>{1, 1, 1}));
    SeveCtrl::SeveLevel(0, 3, 3);
    gc.CreateGift(1);
    Frames(40);
    ASSERT_FALSE(gc.Flying());
    EXPECT_TRUE(gc.Bg->activeSelf());
    EXPECT_EQ(Bars(gc, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(gc.AllStar->text(), "12/12");

    // A completed chapter opened again shows the same.
    GiftCtrl& again = Make(0);
    EXPECT_TRUE(again.Bg->activeSelf());
    EXPECT_EQ(Fills(again, 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Bars(again, 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(Gifts, AnOpenedGiftPaysOnceAndShowsItsMarkAfterARestart) {
    SetStars(0, {3, 3, 0, 0});
    SeveCtrl::SeveInfo(GameInfo::Gold, 100);
    GiftCtrl& gc = Make(0);
    gc.GiftBtns[0]->Press();
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 150);
    EXPECT_TRUE(SeveCtrl::GiftInfo()[0][0]);
    EXPECT_TRUE(gc.Gifts[0]->activeSelf());
    EXPECT_FALSE(gc.CanGetPS[0]->activeSelf());
    EXPECT_TRUE(gc.GetPS[0]->activeSelf());
    EXPECT_FALSE(gc.GiftBtns[0]->gameObject().GetComponent<StarCtrl>()->isStart);
    ASSERT_NE(mgr->GetUIByPath("UI/UI_Award"), nullptr) << "the award pop-up shows the prize";
    EXPECT_EQ(UI_Award::Run().Task, TaskAward::Gold);
    EXPECT_EQ(UI_Award::Run().NumOrID, 50);
    EXPECT_EQ(UI_Award::Run().AwardLogoType, 2);

    Reload();
    GiftCtrl& after = Make(0);
    Frames(1);
    EXPECT_TRUE(after.GiftBtns[0]->gameObject().activeSelf());
    EXPECT_TRUE(after.Gifts[0]->activeSelf());
    EXPECT_FALSE(after.CanGetPS[0]->activeSelf());
    EXPECT_FALSE(after.GiftBtns[0]->gameObject().GetComponent<StarCtrl>()->isStart);
    after.OpenGift(0);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 150) << "nothing more is paid";
}

TEST_F(Gifts, LockedOrUnknownGiftsAreRefusedOrMarkedWithoutPay) {
    SetStars(0, {3, 0, 0, 0});
    GiftCtrl& gc = Make(0);
    // One big star is too few for gift 1, whose prize is car 3, so that car is checked below as
    // well as the mark.
    gc.OpenGift(1); // needs two big stars
    gc.OpenGift(9); // no such gift
    EXPECT_FALSE(SeveCtrl::GiftInfo()[0][1]);
    EXPECT_FALSE(SeveCtrl::PlayerCar()[3]);

    SetStars(1, {3, 0, 0, 0});
    GiftCtrl& odd = Make(1);
    SeveCtrl::SeveInfo(GameInfo::Gold, 10);
    halvex_test::LogCapture log;
    odd.GiftBtns[0]->Press();
    const auto lines = log.TakeTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "没有这个奖励类型!~"), lines.end());
    EXPECT_TRUE(SeveCtrl::GiftInfo()[1][0]) << "still marked opened";
    EXPECT_TRUE(odd.Gifts[0]->activeSelf());
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 10);
    EXPECT_EQ(mgr->GetUIByPath("UI/UI_Award"), nullptr) << "no pop-up for a prize that never comes";
}

TEST_F(Gifts, TheRewardRuleGrantsGoldCarsAndThemes) {
    struct Case {
        TaskAward type;
        std::int32_t value;
        std::int32_t goldBefore;
        bool granted;
        std::int32_t goldAfter;
        bool car3;
        bool theme2;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // In the second row kMax - 10 + 100 would overflow, so the total must stop at kMax. The last
    // row uses a type outside the three known ones with value 3: the call returns false, and car 3
    // and the gold stay as they were.
    const Case cases[] = {
        {TaskAward::Gold, 40, 60, true, 100, false, false},
        {TaskAward::Gold, 100, kMax - 10, true, kMax, false, false},
        {TaskAward::Car, 3, 0, true, 0, true, false},
        {TaskAward::Theme, 2, 0, true, 0, false, true},
        {static_cast<TaskAward>(5), 3, 7, false, 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SeveCtrl::SeveInfo(GameInfo::Gold, c.goldBefore);
        SeveCtrl::SeveInfo(GameInfo::IsShopOpen, 0);
        SeveCtrl::PlayerCar()[3] = false;
        SeveCtrl::Theme()[2] = false;
        EXPECT_EQ(GrantReward(c.type, c.value), c.granted);
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], c.goldAfter);
        EXPECT_EQ(SeveCtrl::PlayerCar()[3], c.car3);
        EXPECT_EQ(SeveCtrl::Theme()[2], c.theme2);
        // A car is reported with the owned cars (which opens the shop).
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsShopOpen], c.car3 ? 1 : 0);
    }
    // The last case cleared theme 2 in memory and granted nothing, so a true value after the
    // reload can only come from what the Theme case wrote to the store.
    Reload();
    EXPECT_TRUE(SeveCtrl::Theme()[2]) << "saved at once";
}

} // namespace
