/*
 * Checks how rectangles get their place from anchors, pivot, size delta and anchored position,
 * mostly under a canvas root whose size the test sets. A table of layouts pairs a setup function
 * with a formula for the expected corners. One test builds each layout afresh per window size, and
 * another resizes a single tree through the same sizes, so both paths must agree with the same
 * formulas. The remaining tests take one property at a time: offsets, pivot, transform writes,
 * reparenting, copying and field visiting. The root sits at the world origin with a centred pivot,
 * so unscaled world corners can be read as canvas coordinates.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Scene;
using engine::Vec2;
using engine::Vec3;

namespace {

// The tolerance is absolute, so it means the same for a corner at 5 as for one at 1280. `what`
// names the case, which the table-driven loops need to tell failures apart.
void ExpectNear(Vec2 a, Vec2 b, const std::string& what, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
}

void ExpectNear(Vec3 a, Vec3 b, const std::string& what = "", float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

Vec2 Size(const Rect& r) {
    return {r.w, r.h};
}

// The cast is unchecked, so pass objects whose transform is a RectTransform, such as those from
// CreateUIObject. A plain transform here would be undefined behaviour.
RectTransform& Rt(GameObject* g) {
    return *static_cast<RectTransform*>(&g->transform());
}

// Gives each test its own scene, made current before the body builds anything in it.
class RectTransformTest : public ::testing::Test {
protected:
    void SetUp() override { scene.MakeCurrent(); }

    /// A canvas root of `size` with its pivot in the middle, as the canvas sets it up.
    RectTransform& Canvas(Vec2 size) {
        // The scene takes the object over here, so the returned reference is good only while the
        // scene still holds it.
        auto& root = Rt(scene.Adopt(RectTransform::CreateUIObject("Canvas")));
        root.SetRootSize(size);
        return root;
    }
    RectTransform& Child(RectTransform& parent, const std::string& name) {
        return RectTransform::CreateUIChild(parent, name);
    }

    Scene scene;
};

TEST_F(RectTransformTest, UiObjectsCarryARectTransform) {
    auto obj = RectTransform::CreateUIObject("Panel");
    auto* rt = obj->GetComponent<RectTransform>();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt, &obj->transform());
    EXPECT_EQ(&rt->gameObject(), obj.get());
    // The transform is itself a component, so a new UI object has a count of one and not zero.
    EXPECT_EQ(obj->components().size(), 1u);
    EXPECT_EQ(rt->TypeName(), "RectTransform");
    // A copy keeps the kind of transform and its layout.
    rt->SetAnchors({0, 0}, {1, 0.5f});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({-10, 4});
    rt->SetAnchoredPosition({7, 8});
    auto copy = Scene::CloneDetached(*obj);
    // A checked cast, unlike the one in Rt, because the kind of the copied transform is what is
    // being tested.
    auto* c = dynamic_cast<RectTransform*>(&copy->transform());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AnchorMin(), Vec2(0, 0));
    EXPECT_EQ(c->AnchorMax(), Vec2(1, 0.5f));
    EXPECT_EQ(c->Pivot(), Vec2(0, 1));
    EXPECT_EQ(c->SizeDelta(), Vec2(-10, 4));
    EXPECT_EQ(c->AnchoredPosition(), Vec2(7, 8));
}

// ---- Layout under different window sizes -----------------------------------------------------

struct LayoutCase {
    // One row of the layout table. `setup` is applied to a new child of the canvas root. An empty
    // `corners` means the result depends on the size the row was set up in, and the table loops
    // skip it.
    const char* name;
    std::function<void(RectTransform&)> setup;
    /// Expected lower-left and upper-right corners in the canvas's space for a canvas of w × h.
    std::function<std::pair<Vec2, Vec2>(float w, float h)> corners;
};

// Portrait and landscape sizes are mixed, so w and h swapped in a layout would show up. The first
// entry is also the size at which the resize test sets up its nodes.
const std::vector<Vec2> kWindows = {{1080, 1920}, {720, 1280}, {1440, 2560},
                                    {1920, 1080}, {768, 1024}, {1125, 2436}};

// The order matters: the resize test takes index 1 as the stretched panel, and another test takes
// the last row through back(). Add new rows between those two.
const std::vector<LayoutCase> kLayouts = {
    {"centred, fixed size",
     [](RectTransform& r) {
         r.SetSizeDelta({200, 100});
         r.SetAnchoredPosition({10, 20});
     },
     [](float, float) {
         // The anchors and pivot are left at their defaults in the middle, so the pivot lands at
         // (10, 20) and the rectangle reaches 100 and 50 units to each side of it.
         return std::pair{Vec2{-90, -30}, Vec2{110, 70}};
     }},
    {"stretched with insets",
     [](RectTransform& r) {
         r.SetAnchors({0, 0}, {1, 1});
         r.SetOffsetMin({10, 20});
         r.SetOffsetMax({-30, -40});
     },
     [](float w, float h) {
         // Each offset is measured from its own anchor corner. At 1080 x 1920 the corners are
         // (-530, -940) and (510, 920).
         return std::pair{Vec2{-w / 2 + 10, -h / 2 + 20}, Vec2{w / 2 - 30, h / 2 - 40}};
     }},
    {"top-left corner",
     [](RectTransform& r) {
         r.SetAnchors({0, 1}, {0, 1});
         r.SetPivot({0, 1});
         r.SetSizeDelta({100, 50});
         r.SetAnchoredPosition({15, -25});
     },
     [](float w, float h) {
         // The pivot is the upper-left corner, at 15 right of and 25 below the canvas corner. The
         // 50 units of height hang down from it, which gives h / 2 - 75 for the lower edge.
         return std::pair{Vec2{-w / 2 + 15, h / 2 - 75}, Vec2{-w / 2 + 115, h / 2 - 25}};
     }},
    {"bottom bar stretched across",
     [](RectTransform& r) {
         r.SetAnchors({0, 0}, {1, 0});
         r.SetPivot({0.5f, 0});
         r.SetSizeDelta({-20, 80});
         r.SetAnchoredPosition({0, 10});
     },
     [](float w, float h) {
         // Across, the anchors span the parent, so the size delta of -20 is added to w and leaves
         // 10 at each side. Vertically both anchors are at the bottom, so 80 is the height itself.
         return std::pair{Vec2{-w / 2 + 10, -h / 2 + 10}, Vec2{w / 2 - 10, -h / 2 + 90}};
     }},
    {"inset from the right and top edges",
     [](RectTransform& r) {
         r.SetPivot({0.25f, 0.75f});
         r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 30, 120);
         r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 40, 60);
     },
     [](float w, float h) {
         // The inset runs from the parent's edge to the nearest edge of the rectangle, whatever
         // the pivot. The right edge is at w / 2 - 30 and the left one 120 further in, at w / 2 -
         // 150. Each call must leave the other axis as it was.
         return std::pair{Vec2{w / 2 - 150, h / 2 - 100}, Vec2{w / 2 - 30, h / 2 - 40}};
     }},
    {"inset from the left and bottom edges",
     [](RectTransform& r) {
         r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 5, 50);
         r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 6, 70);
     },
     [](float w, float h) {
         return std::pair{Vec2{-w / 2 + 5, -h / 2 + 6}, Vec2{-w / 2 + 55, -h / 2 + 76}};
     }},
    {"proportional anchors, pivot off centre",
     [](RectTransform& r) {
         r.SetAnchors({0.25f, 0.25f}, {0.75f, 0.5f});
         r.SetPivot({1, 0});
         r.SetSizeDelta({10, -10});
         r.SetAnchoredPosition({-5, 5});
     },
     // Width w/2 + 10, height h/4 − 10; the pivot (lower-right) sits at the anchors' lower-right + (−5, 5).
     [](float w, float h) {
         // At 1080 x 1920 the pivot is at (265, -475) and the size is 550 x 470, so the corners
         // are (-285, -475) and (265, -5).
         Vec2 pivotAt{-w / 2 + 0.75f * w - 5, -h / 2 + 0.25f * h + 5};
         return std::pair{Vec2{pivotAt.x - (w / 2 + 10), pivotAt.y}, Vec2{pivotAt.x, pivotAt.y + h / 4 - 10}};
     }},
    {"size set with the current anchors",
     [](RectTransform& r) {
         r.SetAnchors({0, 0.5f}, {1, 0.5f});
         r.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 40);
         // With anchors spanning the width, the size delta must store the difference to the
         // parent: 300 - 1080 = -780 in a canvas 1080 wide.
         r.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
     },
     // The horizontal size delta was computed for the first window; only the vertical size stays put.
     nullptr},
};

TEST_F(RectTransformTest, LayoutFollowsTheWindowSize) {
    for (const LayoutCase& c : kLayouts) {
        // Calling an empty std::function would throw, so rows without a formula are passed over.
        if (!c.corners) {
            continue;
        }
        for (Vec2 window : kWindows) {
            // A new scene for each size means the layout is computed from scratch, with nothing
            // left from the previous window.
            Scene fresh;
            fresh.MakeCurrent();
            auto& root = Rt(fresh.Adopt(RectTransform::CreateUIObject("Canvas")));
            root.SetRootSize(window);
            auto& node = Rt(root.gameObject().AddChild(RectTransform::CreateUIObject(c.name)));
            c.setup(node);
            std::string what = std::string(c.name) + " in " + std::to_string(static_cast<int>(window.x)) +
                               "x" + std::to_string(static_cast<int>(window.y));
            auto [ll, ur] = c.corners(window.x, window.y);
            auto corners = node.GetWorldCorners();
            ExpectNear(corners[0].xy(), ll, what + " lower-left");
            ExpectNear(corners[2].xy(), ur, what + " upper-right");
            ExpectNear(Size(node.rect()), ur - ll, what + " size");
            // The local position is the pivot's place in the parent.
            ExpectNear(node.LocalPosition().xy(),
                       ll + Vec2{(ur - ll).x * node.Pivot().x, (ur - ll).y * node.Pivot().y},
                       what + " pivot");
        }
        // `fresh` was current and has been destroyed by now, so the fixture's scene has to be made
        // current again.
        scene.MakeCurrent();
    }
}

TEST_F(RectTransformTest, ResizingTheCanvasReLaysOutTheWholeTree) {
    auto& root = Canvas(kWindows[0]);
    // Holds the rows that have a formula, in table order. Index 1 matches kLayouts[1] only as long
    // as no row before it is skipped.
    std::vector<RectTransform*> nodes;
    for (const LayoutCase& c : kLayouts) {
        if (!c.corners) {
            continue;
        }
        auto& node = Child(root, c.name);
        c.setup(node);
        nodes.push_back(&node);
    }
    // A stretched grandchild inside the stretched panel follows both resizes.
    auto& inner = Child(*nodes[1], "inner");
    inner.SetAnchors({0, 0}, {1, 1});
    // With the pivot in the lower-left corner at (5, 5), taking 10 off the size leaves a margin of
    // 5 on all four sides.
    inner.SetSizeDelta({-10, -10});
    inner.SetPivot({0, 0});
    inner.SetAnchoredPosition({5, 5});

    for (Vec2 window : kWindows) {
        // Nothing but the root's size changes here, and no update is forced, so the new size must
        // reach children and grandchildren by itself.
        root.SetRootSize(window);
        std::size_t i = 0;
        for (const LayoutCase& c : kLayouts) {
            if (!c.corners) {
                continue;
            }
            auto [ll, ur] = c.corners(window.x, window.y);
            // `i` advances only for rows that were not skipped, which keeps it in step with
            // `nodes`.
            auto corners = nodes[i++]->GetWorldCorners();
            ExpectNear(corners[0].xy(), ll, std::string(c.name) + " after resize");
            ExpectNear(corners[2].xy(), ur, std::string(c.name) + " after resize");
        }
        auto [pll, pur] = kLayouts[1].corners(window.x, window.y);
        auto corners = inner.GetWorldCorners();
        ExpectNear(corners[0].xy(), pll + Vec2{5, 5}, "inner");
        ExpectNear(corners[2].xy(), pur - Vec2{5, 5}, "inner");
    }
}

TEST_F(RectTransformTest, SizeWithCurrentAnchorsGivesTheSizeForTheParentItWasSetIn) {
    auto& root = Canvas({1080, 1920});
    auto& node = Child(root, "bar");
    kLayouts.back().setup(node);
    EXPECT_NEAR(node.rect().w, 300, 1e-3f);
    EXPECT_NEAR(node.rect().h, 40, 1e-3f);
    EXPECT_NEAR(node.SizeDelta().x, 300 - 1080, 1e-3f);
    root.SetRootSize({720, 1280});
    // The stored delta of -780 does not change with the parent: 720 - 780 = -60. The width goes
    // negative and is not clamped to zero.
    EXPECT_NEAR(node.rect().w, 300 - 360, 1e-3f);
    EXPECT_NEAR(node.rect().h, 40, 1e-3f);
}

TEST_F(RectTransformTest, RootsWithoutACanvasSizeUseTheirSizeDelta) {
    auto& root = Rt(scene.Adopt(RectTransform::CreateUIObject("Root")));
    root.SetPivot({0, 0});
    root.SetSizeDelta({300, 200});
    root.SetAnchoredPosition({7, 9});
    // Without a root size the rectangle comes from the size delta, and its origin is the pivot,
    // here the lower-left corner.
    EXPECT_EQ(root.rect(), Rect(0, 0, 300, 200));
    ExpectNear(root.LocalPosition(), {7, 9, 0});
    // A root pivot in the corner puts the canvas origin there for the children.
    auto& child = Child(root, "c");
    EXPECT_EQ(child.rect(), Rect(-50, -50, 100, 100));
    // The child is anchored to the middle of the parent's rectangle, which spans (0, 0) to (300,
    // 200). The root's own position (7, 9) does not enter, since this is a local position.
    ExpectNear(child.LocalPosition(), {150, 100, 0});
    root.SetRootSize({1000, 500});
    ExpectNear(child.LocalPosition(), {500, 250, 0});
    // The root size overrides the size delta without overwriting it, so clearing it brings back
    // 300 x 200.
    root.ClearRootSize();
    ExpectNear(child.LocalPosition(), {150, 100, 0});
}

// ---- Individual properties -------------------------------------------------------------------

TEST_F(RectTransformTest, OffsetsMoveOneCornerAndKeepTheOther) {
    auto& root = Canvas({400, 400});
    auto& node = Child(root, "n");
    node.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    node.SetPivot({0.2f, 0.7f});
    node.SetSizeDelta({100, 60});
    node.SetAnchoredPosition({10, -10});
    auto before = node.GetWorldCorners();
    // The offset is the anchored position less the part of the size before the pivot: 10 - 0.2 *
    // 100 = -10 and -10 - 0.7 * 60 = -52. The upper corner adds the rest: 10 + 0.8 * 100 = 90 and
    // -10 + 0.3 * 60 = 8.
    ExpectNear(node.OffsetMin(), Vec2{-10, -52}, "offsetMin");
    ExpectNear(node.OffsetMax(), Vec2{90, 8}, "offsetMax");
    // To hold the upper-right corner at (90, 8), the size has to grow to 120 x 68 and the anchored
    // position has to shift with the pivot.
    node.SetOffsetMin({-30, -60});
    auto after = node.GetWorldCorners();
    ExpectNear(after[2].xy(), before[2].xy(), "upper-right kept");
    ExpectNear(after[0].xy(), Vec2{-30, -60}, "lower-left moved");
    ExpectNear(node.OffsetMin(), Vec2{-30, -60}, "offsetMin read back");
    node.SetOffsetMax({0, 0});
    ExpectNear(node.GetWorldCorners()[0].xy(), Vec2{-30, -60}, "lower-left kept");
    ExpectNear(node.GetWorldCorners()[2].xy(), Vec2{0, 0}, "upper-right moved");
    EXPECT_EQ(node.AnchorMin(), Vec2(0.5f, 0.5f)); // offsets never touch the anchors
}

TEST_F(RectTransformTest, PivotAndAnchorChangesKeepTheAnchoredPosition) {
    auto& root = Canvas({200, 100});
    auto& node = Child(root, "n");
    node.SetAnchoredPosition({10, 0});
    node.SetPivot({0, 0});
    EXPECT_EQ(node.AnchoredPosition(), Vec2(10, 0));
    EXPECT_EQ(node.rect(), Rect(0, 0, 100, 100));
    ExpectNear(node.GetWorldCorners()[0].xy(), Vec2{10, 0}, "pivot moved the rectangle");
    node.SetAnchors({1, 1}, {1, 1});
    EXPECT_EQ(node.AnchoredPosition(), Vec2(10, 0));
    // The parent's upper-right corner is at (100, 50) from its centre, and the unchanged anchored
    // position (10, 0) is added to it.
    ExpectNear(node.LocalPosition(), {110, 50, 0});
}

TEST_F(RectTransformTest, TransformWritesMoveTheAnchoredPosition) {
    auto& root = Canvas({1080, 1920});
    auto& node = Child(root, "n");
    node.SetAnchors({0, 0}, {0, 0});
    node.SetLocalPosition({-500, -900, 3});
    // The anchor is the parent's lower-left corner at (-540, -960), so x is -500 + 540 = 40 and y
    // is -900 + 960 = 60. Depth has no anchor and passes straight through.
    ExpectNear(node.AnchoredPosition3D(), {40, 60, 3});
    root.SetLocalScale({0.5f, 0.5f, 1});
    // The world origin is the scaled root's own origin, so the local position is zero and the
    // anchored position is the full distance from the corner.
    node.SetPosition({0, 0, 0});
    ExpectNear(node.AnchoredPosition3D(), {540, 960, 0});
    // Rotation and scale leave the layout alone.
    node.SetLocalScale({2, 2, 2});
    node.SetLocalEulerAngles({0, 0, 30});
    ExpectNear(node.AnchoredPosition3D(), {540, 960, 0});
    node.SetAnchoredPosition3D({1, 2, -4});
    ExpectNear(node.LocalPosition(), {-539, -958, -4});
    // Scale leaves the rectangle itself alone; its world corners carry it (0.5 × 2 here).
    EXPECT_EQ(Size(node.rect()), Vec2(100, 100));
    auto corners = node.GetWorldCorners();
    // The node is rotated by 30 degrees, so side lengths are compared and not coordinates: 100 *
    // 0.5 * 2 = 100.
    EXPECT_NEAR(Vec3::Distance(corners[0], corners[1]), 100.0f, 1e-3f);
    EXPECT_NEAR(Vec3::Distance(corners[1], corners[2]), 100.0f, 1e-3f);
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPoseOrLayoutAsAsked) {
    auto& root = Canvas({1000, 1000});
    auto& left = Child(root, "left");
    left.SetAnchors({0, 0}, {0.5f, 1});
    left.SetSizeDelta({0, 0});
    auto& right = Child(root, "right");
    right.SetAnchors({0.5f, 0}, {1, 1});
    right.SetSizeDelta({0, -200}); // shorter than `left`, so a move changes the children's layout
    auto& a = Child(left, "a");
    a.SetAnchoredPosition({10, 10});
    auto& b = Child(left, "b");
    b.SetAnchors({0, 0}, {1, 1});
    b.SetSizeDelta({-20, -20});
    auto& grandchild = Child(b, "g");
    grandchild.SetAnchors({1, 1}, {1, 1});

    Vec3 world = a.Position();
    a.SetParent(&right, true);
    ExpectNear(a.Position(), world, "world kept");
    // `a` stands at x = -240 in the world and the centre of `right` is at 250, so the new anchored
    // x is -490. Both centres are at height 0, so y stays 10.
    ExpectNear(a.AnchoredPosition(), Vec2{-490, 10}, "anchored derived under the new parent");

    b.SetParent(&right, false);
    EXPECT_EQ(b.SizeDelta(), Vec2(-20, -20));
    // `right` is 500 x 800 around (250, 0). Less 20 each way, `b` becomes 480 x 780, which puts
    // its lower-left corner at (10, -390).
    ExpectNear(b.GetWorldCorners()[0].xy(), Vec2{10, -390}, "layout kept under the new parent");
    // The node's own children follow its new rectangle.
    ExpectNear(grandchild.Position().xy(), Vec2{490, 390}, "grandchild");
}

TEST_F(RectTransformTest, CopiesPlacedUnderAnotherSizeLayOutOnForceUpdate) {
    auto tmpl = RectTransform::CreateUIObject("Popup");
    auto& t = Rt(tmpl.get());
    t.SetAnchors({0, 0}, {1, 1});
    t.SetSizeDelta({-100, -100});
    auto& button = Rt(tmpl->AddChild(RectTransform::CreateUIObject("btn")));
    button.SetAnchors({1, 0}, {1, 0});
    button.SetPivot({1, 0});
    button.SetAnchoredPosition({-10, 10});

    auto& root = Canvas({720, 1280});
    auto* copy = scene.Instantiate(*tmpl, &root);
    auto& popup = Rt(copy);
    // The copy comes from a template that had no parent, so the layout is brought up to date for
    // the canvas before any position is read.
    popup.ForceUpdateRectTransforms();
    auto& copyButton = *static_cast<RectTransform*>(popup.Find("btn"));
    // The popup measures 620 x 1180 in this canvas, so its corner is at (-310, -590). The button's
    // pivot is then 10 in from the lower-right corner, at (310 - 10, -590 + 10).
    ExpectNear(popup.GetWorldCorners()[0].xy(), Vec2{-310, -590}, "popup");
    ExpectNear(copyButton.Position().xy(), Vec2{300, -580}, "button");
    ExpectNear(copyButton.AnchoredPosition(), Vec2{-10, 10}, "button keeps its layout");
}

// ---- Fields ----------------------------------------------------------------------------------

/// Records the names of the fields a component lists and the Vec2 values it hands over.
class NameRecorder final : public engine::FieldVisitor {
public:
    std::vector<std::string> names;
    void Value(std::string_view n, bool&) override { names.emplace_back(n); }
    void Value(std::string_view n, std::int64_t&) override { names.emplace_back(n); }
    void Value(std::string_view n, double&) override { names.emplace_back(n); }
    void Value(std::string_view n, std::string&) override { names.emplace_back(n); }
    void Value(std::string_view n, Vec2& v) override {
        names.emplace_back(n);
        // Writing through the reference shows that the visitor receives the component's own value
        // and not a copy, so the same walk can both read and load fields.
        if (n == "sizeDelta") {
            v = {11, 22}; // a loader writing a value
        }
    }
    void Value(std::string_view n, Vec3&) override { names.emplace_back(n); }
    void Value(std::string_view n, engine::Color&) override { names.emplace_back(n); }
    void Value(std::string_view n, engine::AnimationCurve&) override { names.emplace_back(n); }
    void ObjectRef(std::string_view n, GameObject*&) override { names.emplace_back(n); }
    void ComponentRef(std::string_view n, engine::Component*&, bool (*)(const engine::Component*),
                      std::string_view) override {
        names.emplace_back(n);
    }
    void Asset(std::string_view n, engine::AssetSlot&) override { names.emplace_back(n); }
    bool BeginList(std::string_view n, std::size_t&) override {
        names.emplace_back(n);
        return true;
    }
    void EndList() override {}
    bool BeginRecord(std::string_view n) override {
        names.emplace_back(n);
        return true;
    }
    void EndRecord() override {}
};

TEST_F(RectTransformTest, ListsItsLayoutFields) {
    auto& root = Canvas({100, 100});
    auto& node = Child(root, "n");
    node.SetAnchors({0, 0}, {0, 0});
    NameRecorder rec;
    node.VisitFields(rec);
    // Vectors compare in order, so this fixes the sequence of the fields as well as their names.
    EXPECT_EQ(rec.names,
              (std::vector<std::string>{"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"}));
    EXPECT_EQ(node.SizeDelta(), Vec2(11, 22));
    // The visitor wrote the value without going through SetSizeDelta, so the layout is updated
    // explicitly before the rectangle is read. Both anchors are at one point, which makes the size
    // equal to the delta.
    node.ForceUpdateRectTransforms();
    EXPECT_EQ(Size(node.rect()), Vec2(11, 22));
}

} // namespace
