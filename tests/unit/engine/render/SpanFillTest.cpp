/*
 * Draws the same commands twice on one headless Graphics, first with the span filler and then
 * through SDL alone, and requires equal pixels. Draw switches the filler, paints a common
 * background, runs the given commands and reads the frame back; FirstDifference then turns two
 * such pictures into an empty string or a short report. The cases favour positions where rounding
 * matters: half pixels, edges off the target, fractional clips and stretched texels. A last test
 * draws with the filler only, for a clipped texel where SDL's own result is not the wanted one.
 */
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

// The frame is read back as rows of kW pixels without gaps; FirstDifference and the last test rely
// on that to turn positions into indices and back.
constexpr int kW = 96;
constexpr int kH = 64;

/// The headless frame drawn with the span filler and again through SDL alone: the two pictures
/// must agree pixel for pixel, as the filler copies SDL's coverage and arithmetic.
class SpanFill : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        graphics = Graphics::CreateHeadless(kW, kH, error);
        ASSERT_TRUE(graphics) << error;
        // A glyph-like mask, a picture with every kind of alpha, one-texel pictures sampled nearest
        // and smoothly, and a backdrop that is stretched (so SDL draws it either way).
        glyph = MakeTexture(
            12, 10, [](int x, int y) { return (std::uint32_t((x * 53 + y * 31) % 256) << 24) | 0xFFFFFFu; });
        // Diagonals alternate between alpha 0, alpha 255 and a value that grows with x, from 7 to
        // 227. The factors keep each channel within its byte (11 * 21 = 231, 9 * 25 = 225), so
        // none spills into its neighbour.
        picture = MakeTexture(12, 10, [](int x, int y) {
            std::uint32_t a = (x + y) % 4 == 0 ? 0u : (x + y) % 4 == 1 ? 255u : std::uint32_t(x * 20 + 7);
            return (a << 24) | (std::uint32_t(x * 21) << 16) | (std::uint32_t(y * 25) << 8) | 0x40u;
        });
        dot = MakeTexture(1, 1, [](int, int) { return 0x80C86432u; });
        dot->SetLinearFiltering(false);
        // Keeps the filtering it was created with, unlike `dot`, so the two one-texel pictures
        // take different sampling.
        glow = MakeTexture(1, 1, [](int, int) { return 0x6040A0F0u; });
        backdrop = MakeTexture(8, 8, [](int x, int y) {
            return 0xFF000000u | (std::uint32_t(x * 32) << 16) | (std::uint32_t(y * 32) << 8) | 0x80u;
        });
    }

    // Builds a picture from `f`, which returns 0xAARRGGBB for each texel. The bytes are divided by
    // 255 because SetPixel takes fractions: alpha 0x80 becomes 128 / 255, about 0.502.
    static std::shared_ptr<Texture> MakeTexture(int w, int h,
                                                const std::function<std::uint32_t(int, int)>& f) {
        auto t = Texture::Create(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = f(x, y);
                t->SetPixel(x, y,
                            {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f,
                             (p >> 24) / 255.0f});
            }
        }
        return t;
    }

    // Returns the frame after `f` has drawn over a fixed background. The opaque backdrop covers
    // the whole frame, so nothing of an earlier picture remains and both runs start from equal
    // pixels.
    std::vector<std::uint32_t> Draw(bool spans, const std::function<void(Graphics&)>& f) {
        graphics->SetSpanFill(spans);
        graphics->BeginFrame();
        graphics->DrawImage(*backdrop, {0, 0, kW, kH});
        // Half-transparent layers leave target alphas below 255 for what follows to blend over.
        Quad(*graphics, &graphics->WhiteTexture(), {0, 0, kW / 2.0f, kH}, {1, 1, 1, 0.4f});
        f(*graphics);
        std::vector<std::uint32_t> px;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(graphics->ReadFrame(px));
        return px;
    }

    // Empty when the pictures agree; otherwise the number of differing pixels and the first one
    // with both values, `a` before `b`, so SDL's picture must be passed second. Index 100 is
    // reported as (4, 1), as 100 = 1 * 96 + 4. Only the common length is compared.
    static std::string FirstDifference(const std::vector<std::uint32_t>& a,
                                       const std::vector<std::uint32_t>& b) {
        int count = 0;
        std::string first;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] != b[i]) {
                // The counter rises at each difference, but only the first one is written down.
                if (count++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "at (%d, %d): %08x, SDL %08x", static_cast<int>(i % kW),
                                  static_cast<int>(i / kW), a[i], b[i]);
                    first = text;
                }
            }
        }
        return count == 0 ? std::string() : std::to_string(count) + " pixels differ, first " + first;
    }

    /// An upright rectangle through DrawQuad (four corners, indexed).
    static void Quad(Graphics& g, const Texture* t, const Rect& r, Color c,
                     BlendMode blend = BlendMode::Alpha, Rect uv = {0, 0, 1, 1}) {
        // The corners run clockwise from the top left, the order in which the picture's own
        // corners are laid on them.
        Vec2 corners[4] = {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}};
        g.DrawQuad(t, corners, uv, c, blend);
    }
    /// Two triangles as a UI mesh lists them, without indices: tl, tr, br, br, bl, tl.
    static void AddRect(std::vector<Vertex>& v, const Rect& r, Color c, Rect uv = {0, 0, 1, 1}) {
        Color32 k = Color32::From(c);
        Vertex tl{{r.x, r.y}, k, {uv.x, uv.y}}, tr{{r.Right(), r.y}, k, {uv.Right(), uv.y}};
        Vertex br{{r.Right(), r.Bottom()}, k, {uv.Right(), uv.Bottom()}},
            bl{{r.x, r.Bottom()}, k, {uv.x, uv.Bottom()}};
        // The order matters to callers: entries 2, 3 and 4 of a rectangle are its bottom corners,
        // which the gradient case recolours.
        v.insert(v.end(), {tl, tr, br, br, bl, tl});
    }

    std::unique_ptr<Graphics> graphics;
    std::shared_ptr<Texture> glyph, picture, dot, glow, backdrop;
};

TEST_F(SpanFill, DrawsWhatSdlDraws) {
    // Untouched, coloured, faded, and both coloured and faded: four ways a tint can act on a
    // source pixel. The cases below also pick them by index.
    const Color tints[] = {{1, 1, 1, 1}, {0.9f, 0.5f, 0.2f, 1}, {1, 1, 1, 0.55f}, {0.3f, 0.8f, 0.6f, 0.3f}};
    struct Case {
        const char* name;
        std::function<void(Graphics&)> draw;
    };
    // Each drawing runs twice and must issue the same commands both times, so positions and vertex
    // lists are locals that start afresh, and each PushClip has its PopClip.
    const Case cases[] = {
        {"plain rectangles at fractional and off-screen positions",
         [&](Graphics& g) {
             std::vector<Vertex> v;
             // The rectangles start at x -6.5, 16.75, 40 and 63.25 and are 27.7 wide, so each
             // overlaps the next by 4.45. The first leaves the target at the top left, the last at
             // the bottom.
             float x = -6.5f;
             for (const Color& c : tints) {
                 AddRect(v, {x, -3.3f + x * 0.5f, 27.7f, 40.2f}, c);
                 x += 23.25f;
             }
             g.DrawTriangles(nullptr, v, {});
             // Only 0.6 pixels high, from 40.4 to 41, and running past the right edge at 96.
             Quad(g, nullptr, {70.6f, 40.4f, 40, 0.6f}, tints[1]);
             Quad(g, nullptr, {5, 50, 20, 10}, tints[3], BlendMode::Opaque);
         }},
        {"stretched single texels",
         [&](Graphics& g) {
             // Each tint gets a band 15 pixels lower. The rectangles within a band overlap, so
             // later ones blend over results of earlier ones and a small error would carry on.
             float y = 2;
             for (const Color& c : tints) {
                 Quad(g, &g.WhiteTexture(), {3.5f, y, 60, 9.6f}, c);
                 Quad(g, dot.get(), {40, y + 4, 50.2f, 7}, c);
                 Quad(g, dot.get(), {70, y, 20, 5}, c, BlendMode::Opaque);
                 Quad(g, &g.WhiteTexture(), {60, y + 8, 30, 4}, c, BlendMode::Opaque);
                 Quad(g, glow.get(), {10, y + 9, 70, 5}, c);
                 y += 15;
             }
         }},
        {"pictures copied 1:1, blended and opaque, partly off the target",
         [&](Graphics& g) {
             // Target sizes equal texel sizes, which makes these copies 1:1, though they start at
             // half pixels. The first glyph hangs over the left edge and the lowest pictures, y 56
             // to 66, over the bottom.
             float x = -5.5f;
             for (const Color& c : tints) {
                 Quad(g, glyph.get(), {x, 3, 12, 10}, c);
                 Quad(g, picture.get(), {x + 4, 20, 12, 10}, c);
                 Quad(g, picture.get(), {x + 2, 40, 12, 10}, c, BlendMode::Opaque);
                 // The right half of the picture alone.
                 Quad(g, picture.get(), {x + 8, 56, 6, 10}, c, BlendMode::Alpha, {0.5f, 0, 0.5f, 1});
                 x += 28;
             }
         }},
        {"a clip rectangle of fractional size",
         [&](Graphics& g) {
             // The clip runs from (10.5, 5.2) to (60.8, 35.9); the glyph below crosses its top
             // left corner and the picture its bottom right one.
             g.PushClip({10.5f, 5.2f, 50.3f, 30.7f});
             std::vector<Vertex> v;
             AddRect(v, {0, 0, 40, 20}, tints[2]);
             AddRect(v, {30, 20, 60, 40}, tints[0]);
             g.DrawTriangles(nullptr, v, {});
             Quad(g, glyph.get(), {5, 2, 12, 10}, tints[1]);
             Quad(g, picture.get(), {55, 30, 12, 10}, tints[0]);
             g.PopClip();
         }},
        {"rectangles around triangles and stretched pictures in one list",
         [&](Graphics& g) {
             std::vector<Vertex> v;
             AddRect(v, {2, 2, 30, 20}, tints[1]);
             Color32 k = Color32::From(tints[3]);
             v.push_back({{10, 10}, k, {0, 0}}); // a lone triangle
             v.push_back({{50, 15}, k, {1, 0}});
             v.push_back({{20, 40}, k, {0, 1}});
             // After six vertices and a lone triangle this rectangle starts at vertex 9, so taking
             // the list in fixed groups of six would miss it.
             AddRect(v, {20, 25, 30, 20}, tints[2]);
             g.DrawTriangles(nullptr, v, {});
             std::vector<Vertex> t;
             AddRect(t, {40, 5, 12, 10}, tints[0]);
             AddRect(t, {40, 20, 36, 30}, tints[0]); // stretched: SDL's own scaler
             AddRect(t, {45, 30, 12, 10}, tints[1]);
             g.DrawTriangles(picture.get(), t, {});
         }},
        {"triangles of every blend: flat and shaded, textured, rotated quads, fans reaching off the target",
         [&](Graphics& g) {
             const BlendMode blends[] = {BlendMode::Alpha, BlendMode::Additive, BlendMode::Opaque,
                                         BlendMode::Multiply};
             // The four blends are drawn 17 pixels apart, from -4.5 to 46.5, so the first shapes
             // cross the top edge and the last ones the bottom.
             float y = -4.5f;
             for (BlendMode blend : blends) {
                 Color32 k0 = Color32::From(tints[3]), k1 = Color32::From({1, 0.2f, 0.1f, 0.8f}),
                         k2 = Color32::From({0.1f, 0.9f, 1, 0.05f});
                 const Vertex shaded[] = {{{-7.3f, y}, k0, {0, 0}},
                                          {{60.8f, y + 5.5f}, k1, {1, 0}},
                                          {{20.2f, y + 21.7f}, k2, {0.3f, 1}}};
                 g.DrawTriangles(nullptr, shaded, {}, blend);
                 g.DrawTriangles(picture.get(), shaded, {}, blend);
                 // A rotated line: two triangles that are no rectangle.
                 g.DrawLine({50, y + 3}, {95, y + 14}, 3.5f, tints[blend == BlendMode::Opaque ? 0 : 2],
                            blend);
                 // No side is level or upright, so this quad cannot be filled as a rectangle.
                 Vec2 corners[4] = {{70, y}, {90, y + 6}, {84, y + 20}, {64, y + 14}};
                 g.DrawQuad(glyph.get(), corners, {0, 0, 1, 1}, tints[1], blend);
                 y += 17;
             }
             // An opaque vertical gradient (one colour a row) and a shaded one blended over it.
             for (float a : {1.0f, 0.6f}) {
                 std::vector<Vertex> v;
                 AddRect(v, {4.5f + 40 * (1 - a), 8, 33.3f, 50.6f}, {0.1f, 0.5f, 0.9f, a});
                 // Recolours the bottom corners, both copies of the right one and the left one, so
                 // the colour changes from top to bottom only. Missing one copy would shade the
                 // two triangles differently.
                 v[2].color = v[3].color = v[4].color = Color32::From({0.9f, 0.2f, 0.1f, a});
                 g.DrawTriangles(nullptr, v, {});
             }
             // A fan far beyond the target, cut to the band around it first.
             Color32 k = Color32::From(tints[2]);
             const Vertex wide[] = {
                 {{48, 32}, k, {0, 0}}, {{9000, -500}, k, {1, 0}}, {{9000, 9000}, k, {1, 1}}};
             g.DrawTriangles(nullptr, wide, {});
             // The same far-reaching fan again, now textured, opaque and cut by a clip with a
             // fractional left edge.
             g.PushClip({20.5f, 10, 40, 30});
             g.DrawTriangles(backdrop.get(), std::span<const Vertex>(wide), {}, BlendMode::Opaque);
             g.PopClip();
         }},
        {"glows: one colour added with a fading alpha, in two colours one after the other",
         [&](Graphics& g) {
             for (int k = 0; k < 3; ++k) {
                 // Edge and core share one colour and differ in alpha alone. The second band has
                 // another colour and the third returns to the first, so anything remembered for
                 // one colour must not leak into the next.
                 Color32 edge =
                     Color32::From(k == 1 ? Color{0.35f, 0.06f, 0.8f, 0} : Color{1, 0.24f, 0.63f, 0});
                 Color32 core = edge;
                 core.a = k == 2 ? 255 : 112;
                 float y = 6.5f + 20.0f * static_cast<float>(k);
                 const Vertex band[] = {{{-3.5f, y - 6}, edge, {}},    {{2.2f, y}, core, {}},
                                        {{-3.5f, y + 7.2f}, edge, {}}, {{95.3f, y - 9.7f}, edge, {}},
                                        {{88.1f, y + 2.6f}, core, {}}, {{97, y + 11}, edge, {}}};
                 // Three points at the left, edge, core, edge, are joined to three at the right:
                 // the first six indices fill the strip above the core line, the last six the one
                 // below.
                 const int idx[] = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5};
                 g.DrawTriangles(nullptr, band, idx, BlendMode::Additive);
             }
         }},
        {"bloom over the whole frame and over a part of it",
         [&](Graphics& g) {
             // Bright shapes give the bloom something to spread. The second bloom works on a part
             // of the frame that the first has already changed.
             g.DrawLine({4, 10}, {90, 50}, 3, {1, 0.9f, 0.3f, 1});
             g.FillRect({60, 5, 20, 12}, {0.2f, 1, 1, 1});
             g.ApplyBloom({0, 0, kW, kH}, {0.5f, 1.2f, 16});
             g.ApplyBloom({5, 3, 50, 37}, {0.3f, 0.8f, 9});
         }},
        {"clears and filled rectangles",
         [&](Graphics& g) {
             // Clearing under a clip, so both ways must agree on how much of the frame a clear
             // touches.
             g.PushClip({5.5f, 4, 60, 50.5f});
             g.Clear({0.2f, 0.4f, 0.6f, 1});
             g.PopClip();
             g.FillRect({-3.5f, 10.2f, 30.7f, 20}, tints[3]);
             // Only 0.4 pixels wide: both ways must agree on whether it leaves any mark.
             g.FillRect({20, 30, 0.4f, 20}, tints[1]);
             g.FillRect({40.5f, 20.5f, 50, 30}, tints[2], BlendMode::Opaque);
         }},
        {"a nine-slice picture and text",
         [&](Graphics& g) {
             // Borders of 4 and 3 leave a 4 x 4 middle of the 12 x 10 picture, stretched to 42 x
             // 34, while the corners keep their size.
             g.DrawNineSlice(*picture, {0, 0, 12, 10}, {4, 3, 4, 3}, {8, 6, 50, 40}, tints[0]);
             TextSettings s;
             s.pixelSize = 14;
             // The two text boxes overlap, so glyphs of the second line may blend over the first.
             // The string mixes Latin and Chinese characters.
             g.DrawText("Ag 文字", s, {4, 30, 90, 30}, {1, 0.9f, 0.4f, 1});
             g.DrawText("Ag 文字", s, {30, 4, 90, 30}, Color::White());
         }},
    };
    for (const Case& c : cases) {
        auto spans = Draw(true, c.draw);
        auto sdl = Draw(false, c.draw);
        // Comparing with an empty string puts the report itself into the failure message, and a
        // failing case does not stop the others.
        EXPECT_EQ(FirstDifference(spans, sdl), "") << c.name;
    }
}

// SDL's stretching blit rounds the clipped source rectangle to whole texels: a single texel less
// than half inside the clip rounds to nothing, and the visible part of the rectangle vanishes.
TEST_F(SpanFill, AStretchedTexelCutByTheClipStillFillsItsVisiblePart) {
    // The clip begins at x 30 and the rectangle ends at 40, so 10 of its 40 pixels, a quarter of
    // the single texel, are visible.
    auto px = Draw(true, [&](Graphics& g) {
        g.PushClip({30, 0, 60, 64});
        Quad(g, &g.WhiteTexture(), {0, 20, 40, 10}, {1, 0, 0, 1});
        g.PopClip();
    });
    // Counts along row 25, the middle of the rectangle. The backdrop has blue in each texel, so
    // pure red can only come from the rectangle.
    int red = 0;
    for (int x = 0; x < kW; ++x) {
        red += (px[25 * kW + x] & 0xFFFFFFu) == 0xFF0000u ? 1 : 0;
    }
    EXPECT_EQ(red, 10);
}

} // namespace
