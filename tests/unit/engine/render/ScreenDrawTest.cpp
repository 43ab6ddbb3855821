/*
 * Draws small scenes into an offscreen frame and checks single pixels or counts of inked pixels,
 * for clipping, huge triangles, nine-slices, partial fills and text. The drawing tests run a
 * lambda between BeginFrame and EndFrame and read the frame back, after which the pixel helpers
 * look at that copy. Font tests compare whole pictures with each other or inspect glyph pages and
 * layouts directly, so they hold no reference images. The material tests need no frame: they parse
 * JSON, or load files from a temporary asset root that has to be set before loading and reset
 * afterwards.
 */
#include "RenderFixture.h"

#include "engine/assets/Assets.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"

#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace {

using namespace engine;
using test::kBlack;
using test::kGreen;
using test::kRed;

/// Screen-space drawing straight through Graphics, as the canvas uses it.
class ScreenDraw : public test::RenderFixture {
protected:
    // Runs `f` as one whole frame and copies the result into `pixels`, replacing the previous
    // picture, so checks must follow the call they belong to. It returns void because ASSERT_TRUE
    // needs that; a failed read ends this helper, not the calling test.
    template <class F>
    void DrawWith(F&& f) {
        graphics->BeginFrame();
        f(*graphics);
        graphics->EndFrame();
        ASSERT_TRUE(graphics->ReadFrame(pixels));
    }
    // Counts pixels whose red exceeds 0.3, so green or blue drawing is no ink here. The edges are
    // cut to whole numbers and the right and bottom ones are exclusive: {15, 50, 20, 20} looks at
    // 400 pixels.
    int Ink(const Rect& r) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.Bottom()); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.Right()); ++x) {
                n += Pixel(x, y).r > 0.3f ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(ScreenDraw, ClipRectanglesNestAndLimitDrawing) {
    DrawWith([](Graphics& g) {
        g.PushClip({10, 10, 40, 40});
        g.PushClip({30, 30, 40, 40}); // intersects to 30..50
        g.FillRect({0, 0, 90, 160}, kRed);
        g.PopClip();
        g.PopClip();
        // Lies outside both clips, so it shows only if the two PopClip calls restored the
        // unclipped state.
        g.FillRect({80, 150, 5, 5}, kGreen);
    });
    // (40, 40) is inside both clips, (20, 20) only in the first and (55, 55) only in the second,
    // so a clip that replaced the outer one instead of intersecting with it would be caught.
    EXPECT_TRUE(Near(Pixel(40, 40), kRed));
    EXPECT_TRUE(Near(Pixel(20, 20), kBlack));
    EXPECT_TRUE(Near(Pixel(55, 55), kBlack));
    EXPECT_TRUE(Near(Pixel(82, 152), kGreen));
}

TEST_F(ScreenDraw, TrianglesReachingFarOutsideTheTargetStillDraw) {
    // A close object under a perspective camera can project a million pixels away.
    for (float far : {1e3f, 1e5f, 1e7f}) {
        Color32 c = Color32::From(kRed);
        // Even at the smallest size the triangle covers x 0 to 90 and y 0 to 160 completely, so
        // the probe at (45, 80) lies well away from its edges.
        Vertex v[3] = {{{-far, -far}, c, {}}, {{far, 0}, c, {}}, {{45, far}, c, {}}};
        DrawWith([&](Graphics& g) { g.DrawTriangles(nullptr, v, {}); });
        EXPECT_TRUE(Near(Pixel(45, 80), kRed)) << far;
    }
}

TEST_F(ScreenDraw, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 9 x 9 picture: a 3-pixel red frame around a green centre.
    auto tex = Texture::Create(9, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            bool frame = x < 3 || y < 3 || x >= 6 || y >= 6;
            tex->SetPixel(x, y, frame ? kRed : kGreen);
        }
    }
    // Smooth filtering would mix red and green where the frame meets the centre and blur the exact
    // pixels checked below.
    tex->SetLinearFiltering(false);
    DrawWith([&](Graphics& g) { g.DrawNineSlice(*tex, {0, 0, 9, 9}, {3, 3, 3, 3}, {10, 10, 60, 100}); });
    // The target spans x 10 to 70 and y 10 to 110, so with 3-pixel borders the centre runs from 13
    // to 67 and from 13 to 107. Plain stretching would make the left border 20 pixels wide and
    // leave (14, 60) red.
    EXPECT_TRUE(Near(Pixel(11, 11), kRed));
    EXPECT_TRUE(Near(Pixel(12, 60), kRed));   // left edge stays 3 pixels wide
    EXPECT_TRUE(Near(Pixel(14, 60), kGreen)); // centre stretched
    EXPECT_TRUE(Near(Pixel(68, 108), kRed));
    // The last argument leaves the middle out, so the black of the fresh frame must show through
    // at (40, 60).
    DrawWith([&](Graphics& g) {
        g.DrawNineSlice(*tex, {0, 0, 9, 9}, {3, 3, 3, 3}, {10, 10, 60, 100}, Color::White(), false);
    });
    EXPECT_TRUE(Near(Pixel(40, 60), kBlack)); // no centre
}

// One partial fill and the quadrants it must reach. `name` also becomes part of the test's name,
// where GoogleTest accepts only letters, digits and underscores.
struct FillCase {
    const char* name;
    FillMethod method;
    FillOrigin origin;
    float amount;
    bool clockwise;
    // Which quadrant of the 80 x 80 target gets ink: top-left, top-right, bottom-left, bottom-right.
    bool tl, tr, bl, br;
};

// Takes the parameter through WithParamInterface because ScreenDraw already brings the Test base;
// TestWithParam would add a second one.
class FilledImage : public ScreenDraw, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FilledImage, ShowsOnlyTheFilledPart) {
    const FillCase& c = GetParam();
    DrawWith([&](Graphics& g) {
        g.DrawFilledImage(nullptr, {0, 0, 1, 1}, {5, 40, 80, 80}, kRed, c.method, c.origin, c.amount,
                          c.clockwise);
    });
    // Probes a 20 x 20 square set 10 pixels into a 40 x 40 quadrant, away from the lines where
    // fills begin and end. Of its 400 pixels more than 300 must be inked, so a few soft or missing
    // edge pixels do not change the answer.
    auto inked = [&](float x, float y) { return Ink({x + 10, y + 10, 20, 20}) > 300; };
    EXPECT_EQ(inked(5, 40), c.tl) << c.name;
    EXPECT_EQ(inked(45, 40), c.tr) << c.name;
    EXPECT_EQ(inked(5, 80), c.bl) << c.name;
    EXPECT_EQ(inked(45, 80), c.br) << c.name;
}

// Radial cases follow the clock: a quarter clockwise from the top sweeps from 12 to 3 and inks the
// top right, and counterclockwise it inks the top left. Three quarters clockwise from the bottom
// pass bottom left, top left and top right, leaving the bottom right empty.
INSTANTIATE_TEST_SUITE_P(Fills, FilledImage,
                         ::testing::Values(FillCase{"left_half", FillMethod::Horizontal, FillOrigin::Left,
                                                    0.5f, true, true, false, true, false},
                                           FillCase{"right_half", FillMethod::Horizontal, FillOrigin::Right,
                                                    0.5f, true, false, true, false, true},
                                           FillCase{"bottom_half", FillMethod::Vertical, FillOrigin::Bottom,
                                                    0.5f, true, false, false, true, true},
                                           FillCase{"radial_quarter_cw_from_top", FillMethod::Radial360,
                                                    FillOrigin::Top, 0.25f, true, false, true, false, false},
                                           FillCase{"radial_quarter_ccw_from_top", FillMethod::Radial360,
                                                    FillOrigin::Top, 0.25f, false, true, false, false, false},
                                           FillCase{"radial_three_quarters", FillMethod::Radial360,
                                                    FillOrigin::Bottom, 0.75f, true, true, true, true, false},
                                           FillCase{"empty", FillMethod::Radial360, FillOrigin::Top, 0.0f,
                                                    true, false, false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

/// The picture of `text` drawn white at 40 pixels in the fixture's frame.
std::vector<std::uint32_t> TextPicture(test::RenderFixture& f, Graphics& g, Font* font, const char* text) {
    (void)f;
    TextSettings s;
    s.font = font;
    s.pixelSize = 40;
    g.BeginFrame();
    g.DrawText(text, s, {5, 40, 85, 80}, Color::White());
    g.EndFrame();
    // Uses a buffer of its own rather than the fixture's, so that several pictures can be held at
    // once and compared.
    std::vector<std::uint32_t> px;
    g.ReadFrame(px);
    return px;
}

// Compares the common length only: a longer picture's extra pixels are not counted, and an empty
// picture differs from nothing.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        n += a[i] != b[i] ? 1 : 0;
    }
    return n;
}

// Looks at the lowest byte alone, which is enough because white text raises all colour channels
// alike.
int Lit(const std::vector<std::uint32_t>& a) {
    int n = 0;
    for (std::uint32_t p : a) {
        n += (p & 0xFF) > 128 ? 1 : 0;
    }
    return n;
}

TEST_F(ScreenDraw, ChineseTextRendersGlyphsNotMissingGlyphBoxes) {
    std::shared_ptr<Font> font = Font::Default();
    ASSERT_TRUE(font) << "DejaVu Sans is needed (fonts-dejavu-core)";
    std::string error;
    auto bare = Font::FindSystem(Font::kLatinFamily, error);
    ASSERT_TRUE(bare) << error;
    bare->SetUseSystemFallbacks(false);

    // U+10FFFD is in no font: every font draws its missing-glyph box for it.
    auto boxes = TextPicture(*this, *graphics, font.get(), "\U0010FFFD\U0010FFFD");
    auto chinese = TextPicture(*this, *graphics, font.get(), "你好");
    auto bareChinese = TextPicture(*this, *graphics, bare.get(), "你好");
    // Guards the next comparison: if the boxes left no ink, two blank pictures would agree and
    // prove nothing. Both texts have two characters, so they give two boxes at the same places.
    ASSERT_GT(Lit(boxes), 50);
    // Without the Chinese fallback the Latin face can only draw boxes: the comparison sees them.
    EXPECT_EQ(Differing(bareChinese, boxes), 0);
    // Ink is asked for as well as a difference, since a blank picture would also differ from the
    // boxes.
    EXPECT_GT(Lit(chinese), 100);
    EXPECT_GT(Differing(chinese, boxes), 200);
}

TEST_F(ScreenDraw, GlyphPagesGrowWithUseAndGlyphsNeverOverlap) {
    std::string error;
    auto font = Font::FindSystem(Font::kChineseFamily, error);
    ASSERT_TRUE(font) << error;
    // A size drawn for one short text costs a small page, not a whole atlas.
    const Font::Glyph& a = font->GetGlyph(U'A', 16);
    ASSERT_TRUE(a.page);
    EXPECT_LE(a.page->Width() * a.page->Height(), 128 * 128);
    // A glyph larger than a page gets a page of its own size.
    const Font::Glyph& big = font->GetGlyph(U'\u5F00', 256);
    ASSERT_TRUE(big.page);
    EXPECT_GE(big.page->Width(), big.rect.w);
    EXPECT_GE(big.page->Height(), big.rect.h);
    // Many glyphs of one size: later pages are larger, every glyph lies inside its page, apart.
    std::vector<const Font::Glyph*> glyphs;
    for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c) {
        // The addresses are kept while hundreds of further glyphs are requested, so this relies on
        // the font not moving a glyph it has handed out.
        glyphs.push_back(&font->GetGlyph(c, 24));
    }
    std::set<const Texture*> pages;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Font::Glyph& g = *glyphs[i];
        ASSERT_TRUE(g.page);
        pages.insert(g.page);
        EXPECT_TRUE(g.rect.x >= 0 && g.rect.y >= 0 && g.rect.x + g.rect.w <= g.page->Width() &&
                    g.rect.y + g.rect.h <= g.page->Height());
        for (std::size_t j = 0; j < i; ++j) {
            const Font::Glyph& o = *glyphs[j];
            // Two glyphs are apart on different pages, or when one ends at or before the other's
            // start along x or y. Touching is allowed: x 0 to 24 and 24 to 48 do not overlap.
            const bool apart = o.page != g.page || g.rect.x >= o.rect.x + o.rect.w ||
                               o.rect.x >= g.rect.x + g.rect.w || g.rect.y >= o.rect.y + o.rect.h ||
                               o.rect.y >= g.rect.y + g.rect.h;
            // Fatal on purpose: 400 glyphs make 79,800 pairs, and one broken page could otherwise
            // report thousands of them.
            ASSERT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap";
        }
    }
    EXPECT_GT(pages.size(), 1u);
    EXPECT_LT(glyphs.front()->page->Width(), glyphs.back()->page->Width());
}

TEST_F(ScreenDraw, MissingFontFamilyIsAClearError) {
    std::string error;
    EXPECT_EQ(Font::FindSystem("No Such Family Halvex", error), nullptr);
    EXPECT_NE(error.find("\"No Such Family Halvex\" is not installed"), std::string::npos) << error;
    // Ties the family to a file that cannot be opened, so the lookup gets past the name and must
    // fail with a different message from the one above.
    Font::SetFamilyFile("Broken Family", "/nonexistent/font.ttf");
    EXPECT_EQ(Font::FindSystem("Broken Family", error), nullptr);
    EXPECT_NE(error.find("cannot open font file"), std::string::npos) << error;
}

TEST_F(ScreenDraw, TextWrapsAtTheBoxWidthAndAligns) {
    TextSettings s;
    s.pixelSize = 16;
    Vec2 one = MeasureText("Hello world again", s);
    Vec2 wrapped = MeasureText("Hello world again", s, one.x * 0.6f);
    // Three words cannot fit into 60 percent of their own width, so there must be at least two
    // lines; 1.5 leaves room for rounding in the line height.
    EXPECT_GT(wrapped.y, one.y * 1.5f);
    EXPECT_LE(wrapped.x, one.x * 0.6f);
    // Chinese breaks between characters without spaces.
    Vec2 zh = MeasureText("开始游戏开始游戏", s, 40);
    EXPECT_LE(zh.x, 40.0f);
    // A full-width character is about 16 pixels wide here, so two fit into 40 and the eight take
    // about four lines. Three are required, less a pixel for rounding.
    EXPECT_GE(MeasureText("开始游戏开始游戏", s, 40).y,
              3 * Font::Default()->GetMetrics(16).lineHeight - 1.0f);
    TextLayout right;
    s.alignment = TextAnchor::LowerRight;
    // In an 80 x 60 box the last glyph must end within 10 pixels of the right edge and start in
    // the lower half.
    LayoutText("ab", s, {80, 60}, right);
    ASSERT_FALSE(right.glyphs.empty());
    EXPECT_GT(right.glyphs.back().target.Right(), 70.0f);
    EXPECT_GT(right.glyphs.back().target.y, 30.0f);
}

TEST_F(ScreenDraw, TextMeshPutsChineseTextInTheWorld) {
    AddCamera();
    auto* text = GameObject::Create("Label")->AddComponent<TextMesh>();
    text->SetText("得分");
    text->SetFontSize(32);
    text->SetCharacterSize(0.5f); // 1.6 units per line
    text->SetColor(kGreen);
    Draw();
    int green = CountNear(kGreen);
    EXPECT_GT(green, 40);
    // Anchored at its middle: ink on both sides of the centre.
    int left = 0, right = 0;
    // The wide tolerance of 0.3 lets softened glyph edges count on either side.
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (Near(Pixel(x, y), kGreen, 0.3f)) {
                (x < kW / 2 ? left : right)++;
            }
        }
    }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
}

struct MaterialCase {
    const char* json;
    const char* error; // empty: valid
};

class MaterialFiles : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(MaterialFiles, ParseOrSayWhatIsWrong) {
    std::string error;
    auto m = Material::Parse(GetParam().json, error);
    if (*GetParam().error == 0) {
        ASSERT_TRUE(m) << error;
    } else {
        EXPECT_FALSE(m);
        // Looks for a part of the message only, mostly the field's name, so the wording around it
        // may change.
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

// The first case shows that a colour takes three or four numbers; two numbers, or a string among
// them, are refused. An object without fields is valid, so each field may be left out.
INSTANTIATE_TEST_SUITE_P(
    Files, MaterialFiles,
    ::testing::Values(
        MaterialCase{R"({"blend":"additive","colors":{"_Color":[1,0,0],"_GlowColor":[0,1,1,0.5]}})", ""},
        MaterialCase{R"({})", ""}, MaterialCase{R"([1,2])", "not a JSON object"},
        MaterialCase{R"({"blend":"screen"})", "field \"blend\""},
        MaterialCase{R"({"colors":{"_Color":[1,0]}})", "colors._Color"},
        MaterialCase{R"({"colors":{"_Color":[1,"x",0]}})", "expected numbers"},
        MaterialCase{R"({"floats":{"_Glow":"high"}})", "floats._Glow"}, MaterialCase{"{", "not a JSON"}));

TEST(MaterialAssets, LoadByPathWithTexturesAndAreSharedByEveryUser) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "halvex_render_assets";
    fs::remove_all(root);
    fs::create_directories(root / "Texture");
    fs::create_directories(root / "Materials");
    auto tex = Texture::Create(4, 4);
    tex->SetPixel(0, 0, kRed);
    ASSERT_EQ(IMG_SavePNG(tex->Surface(), (root / "Texture" / "Obstacle.png").string().c_str()), 0);
    // The texture is named relative to the asset root and without ".png". The temporary stream
    // closes at the end of the statement, before anything loads the file.
    std::ofstream(root / "Materials" / "MapMat.mat")
        << R"({"colors":{"_Color":[0,1,0]},"textures":{"_MainTex":"Texture/Obstacle"}})";
    std::ofstream(root / "Materials" / "Broken.mat") << R"({"textures":{"_MainTex":"Texture/Missing"}})";
    Assets::SetRoot(root);
    auto a = Assets::Load<Material>("Materials/MapMat");
    auto b = Assets::Load<Material>("Materials/MapMat");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b); // one material for every template that names it
    EXPECT_EQ(a->color(), kGreen);
    ASSERT_TRUE(a->mainTexture());
    EXPECT_EQ(a->mainTexture()->GetPixel(0, 0), kRed);
    std::string error;
    // Takes the full path with its extension, unlike Assets::Load, and hands back the reason, so a
    // missing texture can be checked by name.
    EXPECT_FALSE(Material::LoadAsset(root / "Materials" / "Broken.mat", error));
    EXPECT_NE(error.find("no texture \"Texture/Missing\""), std::string::npos) << error;
    Assets::ReleaseUnused();
    // Both pointers own the material, so both must go before the second release; the root is then
    // reset before its directory is deleted.
    a.reset();
    b.reset();
    Assets::ReleaseUnused();
    Assets::SetRoot({});
    fs::remove_all(root);
}

TEST(MaterialProperties, MissingColoursReadWhiteAndValuesRoundTrip) {
    std::string error;
    auto m = Material::Parse(R"({"blend":"additive","colors":{"_GlowColor":[0,1,1,0.5]},"floats":{"k":2}})",
                             error);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->blendMode(), BlendMode::Additive);
    // The JSON gives only _GlowColor, so this reads the default and not a parsed value.
    EXPECT_EQ(m->color(), Color::White());
    EXPECT_EQ(m->GetColor(Material::kGlowColor), (Color{0, 1, 1, 0.5f}));
    EXPECT_EQ(m->GetFloat("k"), 2.0f);
    EXPECT_EQ(m->mainTexture(), nullptr);
    // Read before the change, because the test asks only that setting a texture raises the number,
    // not by how much.
    auto before = m->Version();
    m->SetTexture(Material::kMainTex, Texture::Create(2, 2));
    EXPECT_GT(m->Version(), before);
    EXPECT_NE(m->mainTexture(), nullptr);
}

} // namespace
