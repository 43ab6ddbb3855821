/*
 * Checks the vertices that images and texts build, and the pixels a headless renderer makes from
 * them: fills, sliced borders, text layout, mesh effects, draw order and masks. Mesh tests call
 * GetMesh and measure the result with MeshArea, Covers and BoxOf, in units counted from the
 * element's centre with y pointing up. Pixel tests draw through DrawFrame or the render system and
 * read colours back from a Frame. The Drawing fixture owns the graphics those pixel tests need,
 * while the radial fill cases look only at vertices and run without any.
 */
#include "UITestKit.h"

#include "engine/render/Font.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Image;
using engine::TextAnchor;
using engine::UIVertex;
using engine::Vec2;

namespace {

// Adds up half the cross product of two edges for each group of three vertices. The absolute value
// makes winding irrelevant, and triangles that overlap count twice, so a mesh that draws an area
// double shows up as too large.
float MeshArea(const std::vector<UIVertex>& mesh) {
    float area = 0;
    for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
        Vec2 a = mesh[i].position.xy(), b = mesh[i + 1].position.xy(), c = mesh[i + 2].position.xy();
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    return area;
}

// A point is in a triangle when it lies on the same side of all three edges, whichever way the
// triangle winds. A distance of zero is neither negative nor positive, so points on an edge count
// as covered; test points should therefore keep clear of the borders they probe.
bool Covers(const std::vector<UIVertex>& mesh, Vec2 p) {
    for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
        Vec2 a = mesh[i].position.xy(), b = mesh[i + 1].position.xy(), c = mesh[i + 2].position.xy();
        auto side = [&](Vec2 u, Vec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
        float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) {
            return true;
        }
    }
    return false;
}

// Starts inside out, so the first vertex sets all four limits. An empty mesh leaves minX at 1e9
// and maxX at -1e9, so test for emptiness before relying on the box.
struct MeshBox {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};
MeshBox BoxOf(const std::vector<UIVertex>& mesh) {
    MeshBox b;
    for (const UIVertex& v : mesh) {
        b.minX = std::min(b.minX, v.position.x);
        b.maxX = std::max(b.maxX, v.position.x);
        b.minY = std::min(b.minY, v.position.y);
        b.maxY = std::max(b.maxY, v.position.y);
    }
    return b;
}

// One sweep to try: `inside` must be covered by the fill and `outside` must not. The points are
// compared with mesh positions directly, which works because the image's own origin is its centre.
struct FillCase {
    Image::Origin360 origin;
    bool clockwise;
    float amount;
    Vec2 inside, outside; // points from the centre of a 100 x 100 image
};

class RadialFill : public test::UIFixture, public ::testing::WithParamInterface<FillCase> {};

std::string FillName(const ::testing::TestParamInfo<FillCase>& info) {
    // Indexed by the integer value of the origin, so the order here must match the order of
    // Image::Origin360.
    static const char* kOrigins[] = {"Bottom", "Right", "Top", "Left"};
    const FillCase& c = info.param;
    // Test names may hold only letters, digits and underscores, so the amount is written in
    // thousandths: 0.125 at the top, clockwise, gives "Top_cw_125". Two cases with the same
    // origin, direction and amount would clash.
    return std::string(kOrigins[static_cast<int>(c.origin)]) + (c.clockwise ? "_cw_" : "_ccw_") +
           std::to_string(static_cast<int>(c.amount * 1000));
}

/// Moves every character's quad right by its index times `step` (a letter-spacing effect).
class Spread : public engine::BaseMeshEffect {
    ENGINE_COMPONENT(Spread)

public:
    Spread() = default;
    Spread(const Spread& other) = default;
    float step = 10;
    // Counts the runs of ModifyMesh, so a test can tell that building the mesh really called the
    // effect.
    int calls = 0;
    void ModifyMesh(std::vector<UIVertex>& vertices) override {
        ++calls;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            // The integer division turns a vertex index into a character index, as each character
            // has six vertices. With a step of 10, vertices 0 to 5 stay, 6 to 11 move by 10 and 12
            // to 17 by 20.
            vertices[i].position.x += step * static_cast<float>(i / 6);
        }
    }
};

class Drawing : public test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        std::string error;
        // The frame gets the size of the fixture's screen, so with the canvas at scale 1 one
        // canvas unit is one pixel and tests can work out pixel positions by hand.
        graphics = engine::Graphics::CreateHeadless(static_cast<int>(kW), static_cast<int>(kH), error);
        ASSERT_TRUE(graphics) << error;
    }
    void TearDown() override {
        // The base teardown comes first, while the graphics still exist, because a test may have
        // given the scene a RenderSystem built on them.
        UIFixture::TearDown();
        graphics.reset();
    }
    // Builds a text under the canvas, centred unless the caller moves it, so a 300 x 200 label
    // spans -150 to 150 and -100 to 100 in its mesh.
    engine::Text* Label(const std::string& text, Vec2 size, TextAnchor alignment, int fontSize = 30) {
        auto* t = Element("Label", size).gameObject().AddComponent<engine::Text>();
        t->SetText(text);
        t->SetAlignment(alignment);
        t->SetFontSize(fontSize);
        return t;
    }
    std::unique_ptr<engine::Graphics> graphics;
};

} // namespace

TEST_P(RadialFill, CoversTheSweptShareOfTheImage) {
    const FillCase& c = GetParam();
    // The 100 x 100 size gives an area of 10000. An eighth of the turn is the triangle between the
    // centre, the middle of a side and a corner, with legs of 50 and 50: 1250, which is 10000 *
    // 0.125.
    Image* image = Box(canvas->transform(), "Timer", {100, 100}, {});
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(engine::FillMethod::Radial360);
    image->SetFillOrigin(static_cast<int>(c.origin));
    image->SetFillClockwise(c.clockwise);
    image->SetFillAmount(c.amount);
    const auto& mesh = image->GetMesh();
    // On a square, sweeps in steps of 45 degrees cover the same share of the area.
    EXPECT_NEAR(MeshArea(mesh), 10000 * c.amount, 1.0f);
    EXPECT_TRUE(Covers(mesh, c.inside));
    EXPECT_FALSE(Covers(mesh, c.outside));
}

// The points follow from the sweep. Clockwise from the bottom goes up the left side, so half a
// turn covers (-25, 0). Clockwise from the right goes downwards, so an eighth holds (40, -10) but
// not (40, 10). Three quarters from the left leave just the lower-left quarter open. The full turn
// covers the whole square, so its outside point lies beyond the edge at x = 60.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, RadialFill,
    ::testing::Values(FillCase{Image::Origin360::Top, true, 0.25f, {25, 25}, {-25, 25}},
                      FillCase{Image::Origin360::Top, false, 0.25f, {-25, 25}, {25, 25}},
                      FillCase{Image::Origin360::Bottom, true, 0.5f, {-25, 0}, {25, 0}},
                      FillCase{Image::Origin360::Right, true, 0.125f, {40, -10}, {40, 10}},
                      FillCase{Image::Origin360::Left, true, 0.75f, {-10, 30}, {-30, -10}},
                      FillCase{Image::Origin360::Top, true, 1.0f, {-45, -45}, {60, 0}}),
    FillName);

TEST_F(Drawing, LinearFillsAndEmptyFillsCutTheRectangle) {
    Image* image = Box(canvas->transform(), "Bar", {100, 20}, {});
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(engine::FillMethod::Horizontal);
    image->SetFillOrigin(static_cast<int>(Image::OriginHorizontal::Right));
    // The bar spans -50 to 50, and 0.3 of its width counted from the right is 30 units, hence 20
    // to 50.
    image->SetFillAmount(0.3f);
    MeshBox b = BoxOf(image->GetMesh());
    EXPECT_NEAR(b.minX, 20, 1e-3f);
    EXPECT_NEAR(b.maxX, 50, 1e-3f);
    image->SetFillMethod(engine::FillMethod::Vertical);
    // The origin is a plain integer read according to the fill method, so it is set again after
    // the method changes. The amount is still 0.3: of a height of 20 that is 6 units, from -10 up
    // to -4.
    image->SetFillOrigin(static_cast<int>(Image::OriginVertical::Bottom));
    b = BoxOf(image->GetMesh());
    EXPECT_NEAR(b.minY, -10, 1e-3f);
    EXPECT_NEAR(b.maxY, -4, 1e-3f);
    image->SetFillAmount(0);
    EXPECT_TRUE(image->GetMesh().empty());
    // NaN is unequal to every number, zero included, so the check below would fail if the setter
    // stored it as given.
    image->SetFillAmount(std::nanf(""));
    EXPECT_EQ(image->fillAmount(), 0) << "a bad amount counts as empty";
}

TEST_F(Drawing, SlicedImagesKeepTheirCorners) {
    auto texture = engine::Texture::Create(30, 30);
    ASSERT_TRUE(texture);
    Image* image = Box(canvas->transform(), "Frame", {200, 100}, {});
    image->SetSprite(engine::Sprite::Create(texture));
    image->SetType(Image::Type::Sliced);
    image->SetBorder({10, 10, 10, 10});
    const auto& mesh = image->GetMesh();
    // Borders of 10 cut the sprite into a 3 x 3 grid, and each of the nine cells is a quad of two
    // triangles, six vertices in all.
    EXPECT_EQ(mesh.size(), 9u * 6);
    EXPECT_NEAR(MeshArea(mesh), 200 * 100, 1.0f);
    // The lower-left corner quad is 10 x 10 units showing the sprite's first 10 pixels.
    EXPECT_TRUE(Covers(mesh, {-95, -45}));
    bool corner = false;
    for (const UIVertex& v : mesh) {
        // Looks for the inner vertex of the lower-left corner. Its position is (-100 + 10, -50 +
        // 10), so the border keeps its size although the image is stretched. Its u is 10 / 30; its
        // v is 1 - 10 / 30, because v runs down from the top of the texture.
        corner |= std::fabs(v.position.x + 90) < 1e-3f && std::fabs(v.position.y + 40) < 1e-3f &&
                  std::fabs(v.uv0.x - 1.0f / 3) < 1e-3f && std::fabs(v.uv0.y - 2.0f / 3) < 1e-3f;
    }
    EXPECT_TRUE(corner);
    // Without the centre the middle cell is left out and the eight cells of the frame remain.
    image->SetFillCenter(false);
    EXPECT_EQ(image->GetMesh().size(), 8u * 6);
}

// The canvas's sliced image and the screen-space nine-slice share one grid: at canvas scale 1 they
// draw the same pixels, also when the rectangle is smaller than the frame and the frame shrinks.
TEST_F(Drawing, SlicedImagesDrawAsTheScreenNineSliceDoes) {
    auto texture = engine::Texture::Create(12, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Red grows with x and green with y, so each texel has its own colour and a slice that
            // is shifted, mirrored or wrongly stretched changes the frame. Blue marks the first
            // columns and rows.
            texture->SetPixel(x, y, {x / 11.0f, y / 11.0f, (x < 4 || y < 3) ? 1.0f : 0.2f, 1});
        }
    }
    // With nearest sampling a pixel shows one texel's colour instead of a blend, which lets the
    // two frames be compared for equality rather than within a tolerance.
    texture->SetLinearFiltering(false);
    // Four different widths, so that mixing up two sides cannot go unnoticed.
    const engine::Borders border{4, 3, 5, 2};
    for (Vec2 size : {Vec2{120, 60}, Vec2{6, 4}}) {
        Image* image = Box(canvas->transform(), "Frame", size, {});
        image->SetSprite(engine::Sprite::Create(texture));
        image->SetType(Image::Type::Sliced);
        image->SetBorder(border);
        test::Frame ui = test::DrawFrame(*canvasSystem, *graphics);
        // The image sits at the middle of the canvas, so the same rectangle on the screen starts
        // half its size before the middle: 60 and 30 pixels for the 120 x 60 case.
        engine::Rect target{kW / 2 - size.x / 2, kH / 2 - size.y / 2, size.x, size.y};
        graphics->BeginFrame();
        graphics->DrawNineSlice(*texture, {0, 0, 12, 12}, border, target);
        std::vector<std::uint32_t> screen;
        ASSERT_TRUE(graphics->ReadFrame(screen));
        EXPECT_EQ(ui.argb, screen) << size.x;
        // Destroy only queues the object. The queue is run here so that the 120 x 60 image is gone
        // before the 6 x 4 one is drawn and compared.
        scene->Destroy(&image->gameObject());
        scene->ProcessDestroyQueue();
    }
}

TEST_F(Drawing, TextAlignsInNineAnchorsAndBreaksLines) {
    engine::Text* t = Label("Hello\nWorld", {300, 200}, TextAnchor::UpperLeft);
    const auto& mesh = t->GetMesh();
    ASSERT_EQ(mesh.size(), 11u * 6) << "six vertices a character, the line feed included";
    ASSERT_EQ(t->lines().size(), 2u);
    EXPECT_LT(t->lines()[1].top, t->lines()[0].top);
    MeshBox ul = BoxOf(mesh);
    EXPECT_NEAR(ul.minX, -150, 4) << "left edge";
    EXPECT_NEAR(ul.maxY, 100, 12) << "near the top edge";
    // The second line's first glyph sits under the first line's.
    EXPECT_NEAR(mesh[6 * 6].position.x, mesh[0].position.x, 3);
    // Index 6 * 6 is the first vertex of the "W": the five letters of "Hello" and the line feed
    // take the 36 vertices before it. Without vertices for the line feed, this index would point
    // at the "o".
    EXPECT_LT(mesh[6 * 6].position.y, mesh[0].position.y - 20);

    t->SetAlignment(TextAnchor::MiddleCenter);
    MeshBox mc = BoxOf(t->GetMesh());
    EXPECT_NEAR((mc.minX + mc.maxX) / 2, 0, 3);
    EXPECT_NEAR((mc.minY + mc.maxY) / 2, 0, 8);
    t->SetAlignment(TextAnchor::LowerRight);
    MeshBox lr = BoxOf(t->GetMesh());
    EXPECT_NEAR(lr.maxX, 150, 4);
    EXPECT_NEAR(lr.minY, -100, 12);
}

TEST_F(Drawing, TextWrapsAtTheWidthTruncatesBelowAndFitsBest) {
    engine::Text* t = Label("one two three four five six seven", {150, 400}, TextAnchor::UpperLeft);
    int wrapped = static_cast<int>(t->lines().size());
    EXPECT_GE(wrapped, 3);
    // The rectangle is 150 wide around the centre, so its right edge is at 75; the extra half unit
    // allows for glyph edges.
    EXPECT_LE(BoxOf(t->GetMesh()).maxX, 75.5f) << "no line passes the right edge";
    t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    EXPECT_EQ(t->lines().size(), 1u);
    EXPECT_GT(BoxOf(t->GetMesh()).maxX, 75);

    // Chinese breaks between any two characters.
    t->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
    // Twelve characters without a space: breaking at spaces alone would leave them on one line.
    t->SetText("中文文字在边界处自动换行");
    EXPECT_GE(t->lines().size(), 2u);
    EXPECT_LE(BoxOf(t->GetMesh()).maxX, 75.5f);

    // Lines below the rectangle are dropped; best fit shrinks the size until all fit.
    auto& rt = *t->rectTransform();
    rt.SetSizeDelta({150, 40});
    t->SetText("one two three four five six seven");
    // The sentence has 27 letters and 6 spaces, 33 characters. At size 30 a height of 40 holds one
    // line, so fewer are visible.
    EXPECT_LT(t->visibleCharacterCount(), 33);
    EXPECT_EQ(t->lines().size(), 1u);
    t->SetResizeTextForBestFit(true);
    t->SetResizeTextMinSize(4);
    t->SetResizeTextMaxSize(30);
    EXPECT_LT(t->fontSizeUsed(), 30);
    EXPECT_EQ(t->visibleCharacterCount(), 33);
}

TEST_F(Drawing, AMeshEffectMovesEachCharactersVertices) {
    engine::Text* t = Label("abc", {300, 100}, TextAnchor::UpperLeft);
    // A copy, so the unmoved positions remain for comparison once the effect has changed the
    // text's mesh.
    std::vector<UIVertex> before = t->GetMesh();
    auto* effect = t->gameObject().AddComponent<Spread>();
    const auto& after = t->GetMesh();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_GE(effect->calls, 1);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].position.x - before[i].position.x, 10.0f * static_cast<float>(i / 6), 1e-3f);
        EXPECT_EQ(after[i].position.y, before[i].position.y);
    }
    // The caret follows the moved characters.
    EXPECT_NEAR(t->CaretRect(2, 1).x - t->CaretRect(0, 1).x,
                before[12].position.x - before[0].position.x + 20, 2.0f);
    // Vertex 12 opens the third character, which the enabled effect had moved by 20. Switching the
    // effect off must bring it back without any other change to the text.
    effect->SetEnabled(false);
    EXPECT_NEAR(t->GetMesh()[12].position.x, before[12].position.x, 1e-3f)
        << "disabled, it no longer applies";
}

TEST_F(Drawing, ChineseTextDrawsRealGlyphs) {
    // A black backdrop on the canvas object itself, so that the lit pixels counted below come from
    // the text.
    canvas->gameObject().AddComponent<Image>()->SetColor(engine::Color::Black());
    auto lit = [&](const std::string& s) {
        engine::Text* t = Label(s, {400, 100}, TextAnchor::MiddleCenter, 48);
        test::Frame f = test::DrawFrame(*canvasSystem, *graphics);
        // Hides the label once its frame is taken; otherwise the next string would be counted
        // together with this one.
        t->gameObject().SetActive(false);
        // The window is the label's own 400 x 100 rectangle around the screen's middle at (270,
        // 480).
        return f.CountLit(70, 430, 470, 530);
    };
    int one = lit("一一一");
    int dense = lit("圆国墨");
    // Missing-glyph boxes would all look alike; real glyphs differ in ink.
    EXPECT_GT(one, 50);
    // The first string repeats a character of a single stroke, the second has characters of many
    // strokes.
    EXPECT_GT(dense, 2 * one);
    EXPECT_GT(lit("开始游戏"), 500);
}

TEST_F(Drawing, LaterSiblingsAndHigherCanvasesDrawOnTop) {
    Box(canvas->transform(), "Red", {100, 100}, {}, {1, 0, 0, 1});
    Box(canvas->transform(), "Blue", {100, 100}, {50, 0}, {0, 0, 1, 1});
    test::Frame f = test::DrawFrame(*canvasSystem, *graphics);
    // Red spans x 220 to 320 and blue 270 to 370, so pixel 290 lies in both and pixel 240 in red
    // alone.
    EXPECT_GT(f.At(270 + 20, 480).b, 0.9f) << "the later sibling covers the earlier";
    EXPECT_GT(f.At(270 - 30, 480).r, 0.9f);
    // A nested canvas with a higher order draws over later siblings of its parent.
    auto& layer = Element("Layer", {0, 0});
    layer.SetAnchors({0, 0}, {1, 1});
    // As first sibling the layer would be drawn below both boxes, so only its canvas's sorting
    // order can bring the green box, at x 270 to 310, to the front.
    layer.SetAsFirstSibling();
    auto* nested = layer.gameObject().AddComponent<engine::Canvas>();
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(5);
    Box(layer, "Green", {40, 40}, {20, 0}, {0, 1, 0, 1});
    f = test::DrawFrame(*canvasSystem, *graphics);
    EXPECT_GT(f.At(270 + 20, 480).g, 0.9f);
    EXPECT_LT(f.At(270 + 20, 480).b, 0.1f);
}

TEST_F(Drawing, MasksClipTheirChildren) {
    auto& view = Element("View", {100, 100});
    view.gameObject().AddComponent<engine::RectMask2D>();
    Box(view, "Wide", {300, 50}, {}, {1, 1, 1, 1});
    test::Frame f = test::DrawFrame(*canvasSystem, *graphics);
    EXPECT_GT(f.At(270, 480).r, 0.9f);
    EXPECT_GT(f.At(270 + 45, 480).r, 0.9f);
    EXPECT_LT(f.At(270 + 60, 480).r, 0.1f) << "outside the mask nothing is drawn";
    // Counted over the whole frame: the mask leaves 100 of the 300 units of width, so 5000 pixels
    // are lit instead of 15000.
    EXPECT_EQ(f.CountLit(0, 0, 540, 960), 100 * 50);
}

TEST_F(Drawing, CanvasesDrawOverTheWorldThroughTheRenderSystem) {
    // The scene takes ownership of the render system, and `render` only borrows it. It must be
    // added before the CanvasSystem::Of call, which connects the canvases to it.
    auto* render = scene->AddService(std::make_unique<engine::RenderSystem>(*scene, *graphics));
    engine::CanvasSystem::Of(*scene); // hooks the overlay now that there is a render system
    Box(canvas->transform(), "Badge", {60, 60}, {}, {1, 1, 0, 1});
    render->Render();
    test::Frame f;
    f.w = graphics->Width();
    f.h = graphics->Height();
    ASSERT_TRUE(graphics->ReadFrame(f.argb));
    EXPECT_GT(f.At(270, 480).g, 0.9f);
    EXPECT_EQ(canvasSystem->LastStats().drawn, 1);
}
