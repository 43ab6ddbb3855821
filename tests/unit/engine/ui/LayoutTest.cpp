/*
 * Checks where UI elements end up on the screen and how their layout is read from and written to
 * templates. The scaler cases set a screen size and a reference resolution, place elements by
 * anchors, pivots and offsets, call Refresh, and compare the corner positions with rectangles
 * worked out by hand. ScreenRect and ExpectRect serve these comparisons. The template tests need
 * no canvas in a scene: they parse JSON, inspect the resulting objects, then save and parse again
 * to see that the layout survives.
 */
#include "UITestKit.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using engine::Vec2;
using test::Rt;

namespace {

/// The screen rectangle (bottom-left origin) of a node: x, y of its lower-left corner.
engine::Rect ScreenRect(const engine::RectTransform& rt) {
    // Corner 0 is the lower left and corner 2 the one diagonally opposite. For a turned element
    // the differences can be negative: a quarter turn puts corner 2 to the left of corner 0, so
    // callers that rotate must take absolute values.
    auto c = rt.GetWorldCorners();
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// Compares the four numbers separately, so a failure shows which one is off, and `what` tells
// which element it belongs to.
void ExpectRect(const engine::Rect& got, const engine::Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.w, want.w, 0.01f) << what;
    EXPECT_NEAR(got.h, want.h, 0.01f) << what;
}

struct ScreenCase {
    float w, h;  // window, pixels
    float match; // scaler's match width (0) or height (1)
    float scale; // expected canvas scale
};

using UILayout = test::UIFixture;

class ScalerLayout : public test::UIFixture, public ::testing::WithParamInterface<ScreenCase> {};

std::string ScreenName(const ::testing::TestParamInfo<ScreenCase>& info) {
    const ScreenCase& c = info.param;
    return std::to_string(static_cast<int>(c.w)) + "x" + std::to_string(static_cast<int>(c.h)) + "_match" +
           std::to_string(static_cast<int>(c.match * 10));
}

} // namespace

// A layout authored for 1080 x 1920 under windows of other sizes and shapes: the scale factor
// blends width and height in log space, and anchored elements keep their place at the edges.
TEST_P(ScalerLayout, AnchoredElementsFollowTheScreenAtEveryShape) {
    const ScreenCase& c = GetParam();
    canvasSystem->SetScreenSize({c.w, c.h});
    auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
    scaler->SetReferenceResolution({1080, 1920});
    scaler->SetMatchWidthOrHeight(c.match);

    // A bottom-centre button, a panel stretched with 20-unit margins, a top-right badge.
    auto& button = Element("Button", {300, 100});
    // Both anchors and the pivot sit at the bottom centre, so the position of 50 is the gap
    // between the screen's lower edge and the button's, in canvas units.
    button.SetAnchors({0.5f, 0}, {0.5f, 0});
    button.SetPivot({0.5f, 0});
    button.SetAnchoredPosition({0, 50});
    auto& panel = Element("Panel", {0, 0});
    panel.SetAnchors({0, 0}, {1, 1});
    // With the anchors at opposite corners the offsets are margins: positive ones move the
    // lower-left corner in, negative ones the upper-right. The panel's size follows from the
    // screen.
    panel.SetOffsetMin({20, 20});
    panel.SetOffsetMax({-20, -20});
    // The badge is anchored to the panel, not the screen, so its distance from the screen's corner
    // is the panel's margin of 20 plus its own 10.
    auto& badge = Element(panel, "Badge", {80, 40});
    badge.SetAnchors({1, 1}, {1, 1});
    badge.SetPivot({1, 1});
    badge.SetAnchoredPosition({-10, -10});
    // The screen size, scaler and anchors were all set above; Refresh brings the canvas up to date
    // before its scale and corners are read.
    canvasSystem->Refresh();

    float s = c.scale;
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-4f);
    ExpectRect(ScreenRect(Rt(&canvas->gameObject())), {0, 0, c.w, c.h}, "the canvas covers the screen");
    // Offsets and sizes grow with the scale, but the anchor point comes from the real screen. At
    // 600 x 800 matching the width, the scale is about 0.556 and the button is 166.7 pixels wide,
    // from x = 216.7.
    ExpectRect(ScreenRect(button), {c.w / 2 - 150 * s, 50 * s, 300 * s, 100 * s}, "bottom-centre button");
    ExpectRect(ScreenRect(panel), {20 * s, 20 * s, c.w - 40 * s, c.h - 40 * s}, "stretched panel");
    // At 540 x 960 with scale 0.5 the badge is 40 x 20 pixels, 15 in from the right and top edges,
    // so its corner is at (485, 925).
    ExpectRect(ScreenRect(badge), {c.w - 30 * s - 80 * s, c.h - 30 * s - 40 * s, 80 * s, 40 * s}, "badge");
}

// A match of 0 takes the width ratio and 1 the height ratio. At 540 x 960 both are 0.5, so the
// match makes no difference. At 600 x 800 they are 0.556 and 0.417, and the match of 0.5 gives
// about 0.481, below their plain average of 0.486.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScalerLayout,
    ::testing::Values(ScreenCase{1080, 1920, 0, 1.0f}, ScreenCase{540, 960, 0, 0.5f},
                      ScreenCase{540, 960, 1, 0.5f}, ScreenCase{600, 800, 0, 600.0f / 1080},
                      ScreenCase{600, 800, 1, 800.0f / 1920},
                      // halfway in log space: the geometric mean of the two ratios
                      ScreenCase{600, 800, 0.5f, std::sqrt(600.0f / 1080 * 800.0f / 1920)},
                      ScreenCase{1080, 2520, 0, 1.0f}, ScreenCase{1080, 2520, 1, 2520.0f / 1920},
                      ScreenCase{1920, 1080, 1, 1080.0f / 1920}),
    ScreenName);

TEST_F(UILayout, ScalerModesAndLimits) {
    // The scaler stands alone here, on no canvas, because ScaleFactorFor gets the screen size as
    // an argument.
    engine::CanvasScaler scaler;
    scaler.SetReferenceResolution({1000, 2000});
    scaler.SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
    // The ratios are 500 / 1000 = 0.5 for the width and 2000 / 2000 = 1 for the height. Expand
    // takes the smaller one and Shrink, below, the larger, which cuts off part of the reference
    // width.
    EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({500, 2000}), 0.5f) << "the whole reference area stays visible";
    scaler.SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Shrink);
    EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({500, 2000}), 1.0f);
    scaler.SetUiScaleMode(engine::CanvasScaler::ScaleMode::ConstantPixelSize);
    scaler.SetScaleFactor(2);
    // In this mode the screen size plays no part, and the factor that was set comes back
    // unchanged.
    EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({123, 456}), 2.0f);
    scaler.SetMatchWidthOrHeight(7);
    // Match values are clamped to the range 0 to 1, so 7 is stored as 1.
    EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight(), 1.0f);
    scaler.SetReferenceResolution({0, -5});
    // The mode must go back to scaling with the screen; under a constant pixel size the bad
    // reference resolution would never enter the calculation.
    scaler.SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_TRUE(std::isfinite(scaler.ScaleFactorFor({0, 0}))) << "degenerate sizes give a usable factor";
}

TEST_F(UILayout, ScaleAndRotationOfAnElementMoveItsCornersAndItsHitArea) {
    auto* image = Box(canvas->transform(), "Bar", {200, 20}, {100, 0});
    auto& rt = Rt(&image->gameObject());
    rt.SetLocalEulerAngles({0, 0, 90});
    // The scale applies along the bar's own axes before the turn, so it doubles the length from
    // 200 to 400 and leaves the thickness at 20.
    rt.SetLocalScale({2, 1, 1});
    canvasSystem->Refresh();
    // Turned a quarter, the 400 x 20 bar stands upright at (100, 0) from the centre.
    engine::Rect r = ScreenRect(rt);
    EXPECT_NEAR(std::fabs(r.w), 20, 0.01f);
    EXPECT_NEAR(std::fabs(r.h), 400, 0.01f);
    // The point is 150 above the bar's middle. It is hit only if both changes count: turned but
    // unscaled, the bar would end at 100.
    EXPECT_TRUE(image->Raycast(Screen({100, 150})));
    EXPECT_FALSE(image->Raycast(Screen({250, 0}))) << "the unturned bar would have been here";
}

TEST_F(UILayout, UiObjectsAreOnLayerFive) {
    EXPECT_EQ(canvas->gameObject().layer(), engine::Canvas::kLayer);
    EXPECT_EQ(Element("X", {1, 1}).gameObject().layer(), 5);
}

class RectBlock : public ::testing::Test {
protected:
    // The templates below name their components as text, such as "Button", so the UI types must be
    // registered before anything is parsed.
    void SetUp() override { engine::RegisterUIComponents(); }
};

TEST_F(RectBlock, TemplatesCarryLayoutAndUiComponents) {
    std::string error;
    auto root = engine::Template::Parse(R"({
        "name": "Screen", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Canvas", "fields": {"overrideSorting": true, "sortingOrder": 100}}],
        "children": [
          {"name": "btn_Ok", "transform": {"position": [0, 0, 5], "scale": [2, 2, 1]},
           "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                    "sizeDelta": [300, 90], "anchoredPosition": [0, 40]},
           "components": [{"type": "Image", "fields": {"color": "#FF8000", "type": 2, "fillAmount": 0.5}},
                          {"type": "Button", "fields": {"interactable": false, "targetGraphic": "btn_Ok"}}],
           "children": [{"name": "Label", "layer": 7, "rect": {},
                         "components": [{"type": "Text", "fields": {"text": "好", "fontSize": 30, "alignment": 4}}]}]},
          {"name": "Plain", "transform": {"position": [1, 2, 3]}}]})",
                                        "UI_Test.json", error);
    ASSERT_TRUE(root) << error;
    // The cast tells which kind of transform a node received: a "rect" block gives a
    // RectTransform, and "Plain", which has none, gives a null result further down.
    auto* screen = dynamic_cast<engine::RectTransform*>(&root->transform());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(root->layer(), 5) << "a rect object without a layer goes to the UI layer";
    auto* ok = dynamic_cast<engine::RectTransform*>(screen->Find("btn_Ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->SizeDelta(), (Vec2{300, 90}));
    EXPECT_EQ(ok->AnchoredPosition(), (Vec2{0, 40}));
    // Depth and scale come from the "transform" block, while the place in the plane comes from
    // "rect"; the two blocks work together on one object.
    EXPECT_FLOAT_EQ(ok->LocalPosition().z, 5);
    EXPECT_FLOAT_EQ(ok->LocalScale().x, 2);
    auto* button = ok->gameObject().GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->interactable());
    // The template gives the target graphic by object name, and it must resolve to the Image on
    // the object of that name, here the button's own.
    EXPECT_EQ(button->targetGraphic(), ok->gameObject().GetComponent<engine::Image>());
    EXPECT_FLOAT_EQ(ok->gameObject().GetComponent<engine::Image>()->fillAmount(), 0.5f);
    EXPECT_EQ(screen->Find("btn_Ok/Label")->gameObject().layer(), 7) << "an authored layer is kept";
    EXPECT_EQ(dynamic_cast<engine::RectTransform*>(screen->Find("Plain")), nullptr);
    EXPECT_EQ(root->GetComponent<engine::Canvas>()->sortingOrder(), 100);

    // Saving writes the block for rect objects only, and loading the result gives the same layout.
    auto saved = engine::Template::Save(*root, error);
    ASSERT_TRUE(saved) << error;
    auto again = engine::Template::Parse(*saved, "again", error);
    ASSERT_TRUE(again) << error;
    auto* ok2 = dynamic_cast<engine::RectTransform*>(again->transform().Find("btn_Ok"));
    ASSERT_NE(ok2, nullptr);
    EXPECT_EQ(ok2->AnchorMin(), (Vec2{0.5f, 0}));
    EXPECT_EQ(ok2->Pivot(), (Vec2{0.5f, 0}));
    EXPECT_EQ(ok2->SizeDelta(), (Vec2{300, 90}));
    EXPECT_EQ(ok2->AnchoredPosition(), (Vec2{0, 40}));
    EXPECT_EQ(again->transform().Find("btn_Ok/Label")->gameObject().GetComponent<engine::Text>()->text(),
              "好");
    // A plain object must not turn into a rect object by being saved and loaded.
    EXPECT_EQ(dynamic_cast<engine::RectTransform*>(again->transform().Find("Plain")), nullptr);
}

TEST_F(RectBlock, BadRectFieldsFailWithTheirName) {
    std::string error;
    EXPECT_FALSE(engine::Template::Parse(R"({"name": "A", "rect": {"pivot": "middle"}})", "bad.json", error));
    // The message has to contain the field's name, so that an author can find the mistake in a
    // large template.
    EXPECT_NE(error.find("pivot"), std::string::npos) << error;
    // A "rect" that is not an object is rejected as well, instead of being treated as absent.
    EXPECT_FALSE(engine::Template::Parse(R"({"name": "A", "rect": 5})", "bad.json", error));
}
