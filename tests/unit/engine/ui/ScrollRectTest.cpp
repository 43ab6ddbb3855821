/*
 * Drives a vertical scroll view with pointer events and fixed frames of 1/60 s, and reads the
 * result from the content's anchored position. That y is 0 at the top and grows to 700 at the
 * bottom, the 1000 units of content less the 300 of the view. Drags act on the content at once,
 * while spring-back and inertia need frames to pass.
 */
#include "engine/ui/ScrollRect.h"

#include "UITestKit.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::PointerPhase;
using engine::ScrollRect;
using engine::Vec2;

namespace {

/// A 400 x 300 vertical scroll view whose 1000-unit content hangs from its top edge.
class Scrolling : public test::UIFixture {
protected:
    // The base SetUp has to run first, because it creates the canvas that the elements are
    // attached to.
    void SetUp() override {
        UIFixture::SetUp();
        auto& view = Element("View", {400, 300});
        view.gameObject().AddComponent<engine::Image>(); // something to hit
        scroll = view.gameObject().AddComponent<ScrollRect>();
        content = &Element(view, "Content", {0, 1000});
        // The content spans the view's width and is fixed to its top edge, so a width delta of 0
        // means the full 400 units. With the pivot at the top as well, y reads directly as the
        // distance scrolled.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->onValueChanged.AddListener([this](const Vec2& p) { positions.push_back(p); });
        canvasSystem->Refresh();
    }
    /// Drags from the view's centre by `dy` in one move.
    void DragBy(float dy, bool release = true) {
        // No frame runs between these events, so the position afterwards is the effect of the drag
        // alone. With `release` false the pointer stays down, and the caller has to end the drag.
        Pointer(PointerPhase::Began, Screen({0, 0}));
        Pointer(PointerPhase::Moved, Screen({0, dy}));
        if (release) {
            Pointer(PointerPhase::Ended, Screen({0, dy}));
        }
    }
    float Y() const { return content->AnchoredPosition().y; }

    ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::vector<Vec2> positions;
};

} // namespace

TEST_F(Scrolling, ClampedContentStopsAtItsEdges) {
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    DragBy(250);
    EXPECT_NEAR(Y(), 250, 0.01f) << "inside the bounds the content follows the finger";
    // Starting from 250, the drag asks for 2250 and is held at 700. The next one asks for -4300
    // and is held at 0.
    DragBy(2000);
    EXPECT_NEAR(Y(), 700, 0.01f) << "the bottom edge of the content reaches the view's bottom";
    DragBy(-5000);
    EXPECT_NEAR(Y(), 0, 0.01f);
    EXPECT_NEAR(content->AnchoredPosition().x, 0, 0.01f) << "the horizontal axis is off";
}

TEST_F(Scrolling, ElasticContentStretchesWithResistanceAndSpringsBack) {
    scroll->SetMovementType(ScrollRect::MovementType::Elastic);
    DragBy(-100, false);
    // 100 units past the top over a 300-unit view: (1 - 1 / (100 * 0.55 / 300 + 1)) * 300.
    float rubber = (1.0f - 1.0f / (100.0f * 0.55f / 300.0f + 1.0f)) * 300.0f;
    EXPECT_NEAR(Y(), -rubber, 0.01f);
    // Released where the last move ended, so the release adds no movement of its own.
    Pointer(PointerPhase::Ended, Screen({0, -100}));
    float previous = Y();
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        EXPECT_GE(Y(), previous - 1e-4f) << "it returns without swinging back";
        EXPECT_LE(Y(), 1e-3f) << "and without overshooting the edge";
        previous = Y();
    }
    EXPECT_NEAR(Y(), 0, 0.5f) << "half a second brings it back with elasticity 0.1";
    EXPECT_FALSE(positions.empty()) << "onValueChanged reported the movement";
}

TEST_F(Scrolling, InertiaDeceleratesByTheRatePerSecond) {
    // Starting at 100 leaves room: the content coasts about 255 units and ends near 355, well
    // short of the edge at 700 that would disturb the sum.
    content->SetAnchoredPosition({0, 100});
    Frames(1);
    scroll->SetVelocity({0, 600});
    Frames(60);
    EXPECT_NEAR(scroll->velocity().y, 600 * 0.135f, 1.0f) << "one second leaves 13.5 % of the speed";
    // The distance is the sum of each frame's decayed speed times its time.
    float expected = 0;
    float v = 600;
    for (int i = 0; i < 60; ++i) {
        // The speed decays before it is applied. The other order would add about 8.6 units, far
        // outside the tolerance of 0.5.
        v *= std::pow(0.135f, 1.0f / 60);
        expected += v / 60;
    }
    EXPECT_NEAR(Y(), 100 + expected, 0.5f);

    scroll->SetInertia(false);
    scroll->SetVelocity({0, 600});
    Frames(1);
    EXPECT_EQ(scroll->velocity().y, 0) << "without inertia a released content stops";
}

TEST_F(Scrolling, ASwipeLeavesTheContentMovingAfterRelease) {
    content->SetAnchoredPosition({0, 100});
    Pointer(PointerPhase::Began, Screen({0, 0}));
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        Pointer(PointerPhase::Moved, Screen({0, 20.0f * i}));
        // One frame per move gives the scroll view a time step to measure the speed over.
        Frames(1);
    }
    float speed = scroll->velocity().y;
    EXPECT_GT(speed, 600) << "20 units a frame is 1200 units a second, approached smoothly";
    EXPECT_LT(speed, 1200);
    Pointer(PointerPhase::Ended, Screen({0, 200}));
    float released = Y();
    Frames(10);
    // Even from 600 units a second, ten decaying frames cover about 84 units, so 50 leaves a
    // margin.
    EXPECT_GT(Y(), released + 50);
    EXPECT_LT(scroll->velocity().y, speed);
}

TEST_F(Scrolling, NormalisedPositionRunsFromTopToBottom) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "the top is shown";
    scroll->SetVerticalNormalizedPosition(0);
    // The scale is reversed against y: 1 is the top and 0 the bottom, so y = (1 - position) * 700.
    EXPECT_NEAR(Y(), 700, 0.01f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Y(), 350, 0.01f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4f);
    // Content smaller than its view counts as the view's size.
    content->SetSizeDelta({0, 100});
    // The content is still at y = 350 from the step before, above the view's top edge. There is no
    // scroll range left to take a share of, and this placement reads as 0.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
}
