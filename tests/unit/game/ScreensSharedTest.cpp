// The pieces every screen shares: the flying icon and the spark burst.
#include "UiTestKit.h"
#include "game/screens/FlyIcon.h"
#include "game/screens/UIBurst.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Adds two helpers to the UI scene fixture: one builds a child under a given parent, the other
// counts the children that are switched on.
class SharedScreenPieces : public halvex_test::UiScene {
protected:
    // The position is set before the parent takes ownership. The reference comes from what
    // AddChild returns, because object is empty after the move; it stays usable only while the
    // parent keeps the child.
    engine::RectTransform& Child(engine::GameObject& parent, const char* name, engine::Vec2 at) {
        auto object = engine::RectTransform::CreateUIObject(name);
        auto& rect = static_cast<engine::RectTransform&>(object->transform());
        rect.SetAnchoredPosition(at);
        return static_cast<engine::RectTransform&>(parent.AddChild(std::move(object))->transform());
    }
    // Looks at direct children and at their own flag, so an inactive holder does not change the
    // count.
    int ActiveSparks(engine::GameObject& holder) {
        int n = 0;
        for (int i = 0; i < holder.transform().ChildCount(); ++i) {
            n += holder.transform().GetChild(i)->gameObject().activeSelf() ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SharedScreenPieces, AnIconFliesOntoATargetUnderAnotherParentThenGoesHomeHidden) {
    engine::GameObject& canvas = MakeCanvas();
    engine::GameObject& screen = canvas.transform().Find("Main")->gameObject();
    // The target sits inside the bar while the icon sits on the screen, so the flight has to
    // convert between parents: 300 - 100 = 200 and 700 + 20 = 720.
    engine::RectTransform& bar = Child(screen, "Bar", {300, 700});
    engine::RectTransform& target = Child(bar.gameObject(), "Gold", {-100, 20});
    engine::RectTransform& icon = Child(screen, "GoldPS", {0, -200});
    icon.gameObject().SetActive(false);
    int arrived = 0;
    engine::Vec2 atCallback{};
    FlyIcon(icon, target, 0.5f, screen.transform(), [&] {
        ++arrived;
        atCallback = icon.AnchoredPosition();
    });
    EXPECT_TRUE(icon.gameObject().activeSelf());
    // Half of the 0.5 s flight: the icon must be somewhere between x = 0 and x = 200, whatever the
    // easing.
    Frames(1, 0.25);
    EXPECT_EQ(arrived, 0);
    EXPECT_GT(icon.AnchoredPosition().x, 0);
    EXPECT_LT(icon.AnchoredPosition().x, 200);
    // Now 0.49 s in, just short of landing, hence the wide tolerances.
    Frames(1, 0.24);
    // The target's spot seen from the screen: the bar's position plus the target's.
    EXPECT_NEAR(icon.AnchoredPosition().x, 200, 20);
    EXPECT_NEAR(icon.AnchoredPosition().y, 720, 60);
    // Reaches 0.59 s, and the second frame shows that the callback does not run again.
    Frames(2, 0.05);
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(icon.gameObject().activeSelf());
    EXPECT_EQ(atCallback.x, 0); // back home before the callback runs
    EXPECT_EQ(atCallback.y, -200);
}

TEST_F(SharedScreenPieces, AFlightWhoseOwnerIsGoneRunsNoCallback) {
    engine::GameObject& canvas = MakeCanvas();
    engine::GameObject& screen = canvas.transform().Find("Main")->gameObject();
    engine::RectTransform& target = Child(screen, "Target", {100, 100});
    engine::RectTransform& popup = Child(screen, "Popup", {0, 0});
    engine::RectTransform& icon = Child(popup.gameObject(), "Icon", {0, 0});
    int arrived = 0;
    // The popup is passed as the owner and is also the icon's parent, so destroying it takes the
    // icon away in mid-flight.
    FlyIcon(icon, target, 0.3f, popup, [&] { ++arrived; });
    Frames(1, 0.1);
    scene.Destroy(&popup.gameObject());
    // Half a second more, well past the 0.3 s flight, so a callback that was merely late would be
    // caught.
    Frames(5, 0.1);
    EXPECT_EQ(arrived, 0);
}

TEST_F(SharedScreenPieces, ABurstThrowsSparksThatFadeAndHideOnUnscaledTime) {
    engine::GameObject& canvas = MakeCanvas();
    engine::GameObject& screen = canvas.transform().Find("Main")->gameObject();
    engine::RectTransform& holder = Child(screen, "RenWuPS", {0, 0});
    auto* burst = holder.gameObject().AddComponent<UIBurst>();
    burst->count = 200; // more than a burst may have
    burst->life = 0.5f;
    engine::Time::SetTimeScale(0); // a paused game still shows its effects
    burst->Play();
    EXPECT_TRUE(burst->IsPlaying());
    EXPECT_EQ(ActiveSparks(holder.gameObject()), 64);
    // 0.2 s of a 0.5 s life: the sparks are still flying. The distance below is |x| + |y|, which
    // needs no square root.
    Frames(1, 0.2);
    float farthest = 0;
    for (int i = 0; i < holder.transform().ChildCount(); ++i) {
        auto& spark = static_cast<engine::RectTransform&>(*holder.transform().GetChild(i));
        farthest =
            std::max(farthest, std::abs(spark.AnchoredPosition().x) + std::abs(spark.AnchoredPosition().y));
    }
    EXPECT_GT(farthest, 50);
    // 0.6 s in total, past the life of 0.5 s although the time scale is 0.
    Frames(2, 0.2);
    EXPECT_FALSE(burst->IsPlaying());
    EXPECT_EQ(ActiveSparks(holder.gameObject()), 0);
    burst->count = 8;
    burst->Play(); // sparks are reused: no new children
    EXPECT_EQ(holder.transform().ChildCount(), 64);
    EXPECT_EQ(ActiveSparks(holder.gameObject()), 8);
    // The time scale is global, so it has to be put back for the tests that follow.
    engine::Time::SetTimeScale(1);
}

} // namespace
