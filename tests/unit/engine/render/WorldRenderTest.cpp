/*
 * Draws small scenes through the render system and judges them by pixels read back, by projected
 * screen points and by render statistics. Most tests follow one path: add cameras and renderers,
 * call Draw(), then sample the frame with Pixel() or CountNear(). A change to the scene shows in
 * the samples after the next Draw(), so tests that compare two states draw once for each.
 * WorldToScreenPoint counts y from the bottom while frame rows count from the top, so a screen
 * point is turned into a row with kH - 1 - y. Tests that need a picture file write it to the
 * temporary folder and remove it again.
 */
#include "RenderFixture.h"

#include "engine/render/Bloom.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

#include <SDL_image.h>
#include <SDL_surface.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using namespace engine;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;

class WorldRender : public test::RenderFixture {};

TEST_F(WorldRender, RedSquareInFrontOfThePerspectiveCameraFillsTheCentre) {
    AddCamera();
    AddSquare({0, 0, 0}, 1.0f, kRed);
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kRed));
    // Column 2 and column kW - 3 are equally far from their edges, as are the two rows, so the
    // samples mirror each other: the square must leave both corners free.
    EXPECT_TRUE(Near(Pixel(2, 2), kBlack));
    EXPECT_TRUE(Near(Pixel(kW - 3, kH - 3), kBlack));
}

TEST_F(WorldRender, FartherObjectsLookSmallerByTheirDistance) {
    AddCamera({0, 0, -10});
    auto* square = AddSquare({0, 0, 0}, 1.0f, kRed);
    Draw();
    int nearPixels = CountNear(kRed);
    square->transform().SetPosition({0, 0, 10}); // twice as far from the camera
    Draw();
    int farPixels = CountNear(kRed);
    // With no far pixels at all the ratio below would say nothing about size, so the test stops
    // here instead.
    ASSERT_GT(farPixels, 0);
    // Area shrinks with the square of the distance: a quarter, give or take the edges.
    EXPECT_NEAR(static_cast<double>(farPixels) / nearPixels, 0.25, 0.06);
}

TEST_F(WorldRender, ParallaxMovesFarObjectsLessWhenTheCameraMoves) {
    auto* cam = AddCamera({0, 0, -10});
    // From the camera at z = -10 these points are 10 and 40 away. Moving it sideways by 2 shifts
    // them on screen in proportion to 2/10 and 2/40. Nothing is drawn here; the projection alone
    // is tested.
    Vec3 nearP{0, 0, 0}, farP{0, 0, 30};
    Vec3 a0 = cam->WorldToScreenPoint(nearP), b0 = cam->WorldToScreenPoint(farP);
    cam->transform().SetPosition({2, 0, -10});
    Vec3 a1 = cam->WorldToScreenPoint(nearP), b1 = cam->WorldToScreenPoint(farP);
    // The camera moves towards positive x, so what it looks at slides towards smaller x on the
    // screen.
    EXPECT_LT(a1.x, a0.x);
    EXPECT_NEAR((b0.x - b1.x) * 4.0f, a0.x - a1.x, 0.5f); // 4x the distance, a quarter of the shift
}

// One pair of camera depths and its outcome. With {1, 0} the green camera clears first and the red
// square lands on top; with {-1, 0} the square is drawn first and the green clear wipes it out.
struct DepthCase {
    float redCameraDepth;
    float greenCameraDepth;
    bool redVisible;
};

class CameraDepth : public test::RenderFixture, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(CameraDepth, LaterCamerasDrawOverEarlierOnes) {
    // The red camera sees only layer 1 and keeps what is below; the green one clears to green.
    auto* red = AddCamera({0, 0, -10});
    red->SetClearFlags(CameraClearFlags::Depth);
    red->SetCullingMask(1u << 1);
    red->SetDepth(GetParam().redCameraDepth);
    auto* green = AddCamera({0, 0, -10}, "Untagged");
    green->SetBackgroundColor(kGreen);
    green->SetCullingMask(1u << 0);
    green->SetDepth(GetParam().greenCameraDepth);
    // Layer 1 is in the red camera's mask and not in the green one's, so a red centre can come
    // from the red camera alone.
    AddSquare({0, 0, 0}, 1.0f, kRed)->gameObject().SetLayer(1);
    Draw();
    // The corner is green in either order: drawn last, the red camera leaves the colour there
    // alone; drawn first, it is painted over.
    EXPECT_TRUE(Near(Pixel(2, 2), kGreen));
    EXPECT_EQ(Near(Pixel(kW / 2, kH / 2), kRed), GetParam().redVisible);
}

// The pair {5, 2} shows that the depths are compared with each other, not with zero.
INSTANTIATE_TEST_SUITE_P(Orders, CameraDepth,
                         ::testing::Values(DepthCase{1, 0, true}, DepthCase{-1, 0, false},
                                           DepthCase{5, 2, true}));

TEST_F(WorldRender, CullingMaskHidesLayersAndViewportLimitsTheCamera) {
    auto* cam = AddCamera();
    cam->SetRect({0.5f, 0, 0.5f, 1}); // right half only
    cam->SetBackgroundColor(kBlue);
    AddSquare({0, 0, 0}, 0.5f, kRed)->gameObject().SetLayer(3);
    cam->SetCullingMask(~(1u << 3));
    Draw();
    // The camera looks at the square, and the middle of its view is the middle of the right half,
    // at three quarters of the width. Blue there means that the background was cleared but the
    // square on layer 3 was left out.
    EXPECT_TRUE(Near(Pixel(kW * 3 / 4, kH / 2), kBlue));
    EXPECT_TRUE(Near(Pixel(kW / 4, kH / 2), kBlack)); // outside the viewport nothing is drawn
    cam->SetCullingMask(~0u);
    Draw();
    EXPECT_TRUE(Near(Pixel(kW * 3 / 4, kH / 2), kRed));
}

TEST_F(WorldRender, SortingOrderWinsOverDistanceAndNearerDrawsOverFarther) {
    AddCamera();
    // Both squares cover the middle of the picture, with red 5 units behind green, so the centre
    // pixel tells which was drawn last.
    auto* farRed = AddSquare({0, 0, 5}, 3.0f, kRed);
    AddSquare({0, 0, 0}, 1.0f, kGreen);
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kGreen));
    // Green keeps the order it was created with, so raising red's is enough to draw it last
    // although it is farther away.
    farRed->SetSortingOrder(1);
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kRed));
}

TEST_F(WorldRender, ChangingASharedMaterialRecoloursEveryUserButAnOwnCopyStaysApart) {
    AddCamera();
    auto shared = std::make_shared<Material>("Map");
    shared->SetColor(kRed);
    // White leaves the material's colour as it is, so the pixels show what the material holds.
    auto* left = AddSquare({-1.5f, 0, 0}, 0.8f, Color::White());
    auto* right = AddSquare({1.5f, 0, 0}, 0.8f, Color::White());
    left->SetSharedMaterial(shared);
    right->SetSharedMaterial(shared);
    Vec3 l = Camera::Main()->WorldToScreenPoint({-1.5f, 0, 0});
    Vec3 r = Camera::Main()->WorldToScreenPoint({1.5f, 0, 0});
    auto at = [&](Vec3 s) { return Pixel(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y)); };
    Draw();
    EXPECT_TRUE(Near(at(l), kRed));
    EXPECT_TRUE(Near(at(r), kRed));
    shared->SetColor(kBlue);
    Draw();
    EXPECT_TRUE(Near(at(l), kBlue));
    EXPECT_TRUE(Near(at(r), kBlue));
    // material() gives this renderer a copy of its own before the colour is set. Going through the
    // shared material instead would turn the left square green too, which the checks after the
    // next draw rule out.
    right->material().SetColor(kGreen);
    Draw();
    EXPECT_TRUE(Near(at(l), kBlue));
    EXPECT_TRUE(Near(at(r), kGreen));
    EXPECT_EQ(shared->color(), kBlue);
}

// Filled outlines are drawn row by row where they can be: the pixels must be those SDL draws for
// their triangles, the colours of a gradient within one step of its rounding.
TEST_F(WorldRender, FilledOutlinesDrawnRowByRowCoverWhatTheirTrianglesCover) {
    // The ridge has 61 points from x = -12 to 12 in steps of 0.4. The star has 14 points,
    // alternating between radius 3.4 and 1.3, which makes seven spikes; its small offset keeps it
    // off the centre of the picture.
    std::vector<Vec2> ridge, star, circle;
    for (int i = 0; i <= 60; ++i) {
        float x = -12.0f + 0.4f * static_cast<float>(i);
        ridge.push_back({x, 1.5f * std::sin(x * 1.3f) + 0.7f * std::sin(x * 3.1f)});
    }
    ridge.insert(ridge.end(), {{12, -30}, {-12, -30}}); // far below the picture
    for (int i = 0; i < 14; ++i) {
        float a = static_cast<float>(i) * 2 * kPi / 14, r = i % 2 ? 1.3f : 3.4f;
        star.push_back({r * std::cos(a) + 0.37f, r * std::sin(a) - 0.21f});
    }
    for (int i = 0; i < 40; ++i) { // clockwise
        float a = -static_cast<float>(i) * 2 * kPi / 40;
        circle.push_back({2.6f * std::cos(a), 2.6f * std::sin(a) + 2.5f});
    }
    // One outline and its colouring. The bottom colour is used when gradient is true; the star
    // leaves it empty.
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        Color top, bottom;
        bool gradient;
        float turn; // degrees about z: a turned gradient is drawn as triangles
    };
    const Case cases[] = {
        {"a wave ridge reaching far outside, gradient",
         ridge,
         {0.05f, 0.02f, 0.13f, 1},
         {0.6f, 0.3f, 0.9f, 1},
         true,
         0},
        {"a concave star, one half-transparent colour", star, {0.9f, 0.5f, 0.2f, 0.55f}, {}, false, 0},
        {"a clockwise circle, gradient", circle, {0.69f, 0.19f, 0.48f, 1}, {0.78f, 0.39f, 0.16f, 1}, true, 0},
        {"a turned gradient", circle, {0.2f, 0.9f, 0.5f, 1}, {0.9f, 0.1f, 0.3f, 0.7f}, true, 25},
    };
    AddCamera({0, 0, -10});
    AddSquare({-1, 3, 2}, 2.5f, {0.2f, 0.3f, 0.8f, 1}); // something to blend over
    auto* go = GameObject::Create("Outline");
    auto* polygon = go->AddComponent<PolygonRenderer>();
    for (const Case& c : cases) {
        polygon->SetPoints(c.points);
        polygon->SetColor(c.top);
        if (c.gradient) {
            polygon->SetGradient(c.top, c.bottom);
        } else {
            // The same polygon serves every case, so the gradient left on by the ridge has to be
            // switched off before the star is drawn.
            polygon->SetUseGradient(false);
        }
        go->transform().SetRotation(Quat::Euler(0, 0, c.turn));
        graphics->SetSpanFill(true);
        Draw();
        // The next Draw() overwrites the fixture's pixels, so the row-by-row picture is copied
        // first. The two pictures differ in nothing but the span fill setting.
        const std::vector<std::uint32_t> rows = pixels;
        graphics->SetSpanFill(false);
        Draw();
        // Where SDL's corners, cut to whole pixels, turn a sliver of its triangles over, it covers
        // a stray pixel at a spike that the outline does not: a few of those are allowed.
        int stray = 0, worst = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            int d = 0;
            // Compares the three low bytes of each pixel and takes the largest difference; the top
            // byte is left out. For example 0x102030 against 0x112030 gives 1, which a gradient
            // may have but a single colour may not.
            for (int shift : {0, 8, 16}) {
                d = std::max(d, std::abs(static_cast<int>((rows[i] >> shift) & 255u) -
                                         static_cast<int>((pixels[i] >> shift) & 255u)));
            }
            if (d > (c.gradient ? 1 : 0)) {
                ++stray;
            }
            // Kept for the failure message: it tells rounding trouble, with a small number, from a
            // pixel that is covered in one picture and not in the other.
            worst = std::max(worst, d);
        }
        EXPECT_LE(stray, 6) << c.name << ", largest difference " << worst;
    }
}

TEST_F(WorldRender, BloomMakesTheSurroundingsOfABrightLineGlowAndCanBeSwitchedOff) {
    auto* cam = AddCamera();
    auto* bloom = cam->gameObject().AddComponent<Bloom>();
    bloom->SetThreshold(0.5f);
    bloom->SetRadius(16);
    auto* go = GameObject::Create("Line");
    auto* line = go->AddComponent<LineRenderer>();
    line->SetPositions({{-10, 0, 0}, {10, 0, 0}});
    line->SetWidth(0.15f);
    // The line's own halo is switched off, or it would light the sampled row and be taken for
    // bloom.
    line->SetGlowWidth(0);
    line->SetColor(Color::White());
    // Eight rows above the centre lies outside the line itself, as the draw without bloom proves
    // by being dark there. Light at this row therefore comes from bloom.
    int above = kH / 2 - 8;
    Draw();
    float lit = Pixel(kW / 2, above).r;
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), Color::White(), 0.05f));
    bloom->SetEnabled(false);
    Draw();
    float dark = Pixel(kW / 2, above).r;
    EXPECT_LT(dark, 0.02f);
    // The glow is measured against the same pixel without bloom, so the check does not depend on
    // an exact brightness.
    EXPECT_GT(lit, dark + 0.08f);
    // A dim line stays below the threshold and gets no glow.
    bloom->SetEnabled(true);
    line->SetColor({0.3f, 0.3f, 0.3f, 1});
    Draw();
    EXPECT_LT(Pixel(kW / 2, above).r, 0.02f);
}

TEST_F(WorldRender, GlowLineHaloFadesOutwards) {
    AddCamera();
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-10, 0, 0}, {10, 0, 0}});
    line->SetWidth(0.1f);
    line->SetGlowWidth(1.0f);
    line->SetColor(Color::White());
    // Cyan has no red, so red and green tell the halo from the white core. A halo in the core's
    // colour would have as much red as green.
    line->SetGlowColor({0, 1, 1, 1});
    Draw();
    float close = Pixel(kW / 2, kH / 2 - 3).g, farther = Pixel(kW / 2, kH / 2 - 8).g;
    EXPECT_GT(close, farther);
    EXPECT_GT(farther, 0.0f);
    EXPECT_LT(Pixel(kW / 2, kH / 2 - 3).r, close); // the halo has the glow colour, not the core's
}

TEST_F(WorldRender, SpriteFromAPngIsDrawnWithItsColoursAndFlips) {
    // A 20 x 10 picture: left half red, right half blue.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(s);
    SDL_Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    auto file = std::filesystem::temp_directory_path() / "halvex_render_sprite.png";
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    std::string error;
    auto sprite = Sprite::LoadAsset(file, error);
    // Removed before the result is checked, so that a failed load leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(sprite) << error;
    EXPECT_EQ(sprite->rect(), (RectInt{0, 0, 20, 10}));

    AddCamera();
    auto* sr = GameObject::Create("Car")->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->SetPixelsPerUnit(5); // 4 x 2 world units
    Draw();
    // The sprite spans x from -2 to 2, so -1 and 1 are the middles of its red and blue halves,
    // well away from the seam and the edges.
    Vec3 l = Camera::Main()->WorldToScreenPoint({-1, 0, 0});
    Vec3 r = Camera::Main()->WorldToScreenPoint({1, 0, 0});
    int ly = kH - 1 - static_cast<int>(l.y);
    EXPECT_TRUE(Near(Pixel(static_cast<int>(l.x), ly), kRed));
    EXPECT_TRUE(Near(Pixel(static_cast<int>(r.x), ly), kBlue));
    sr->SetFlipX(true);
    // Half alpha over the black background halves each colour: full blue ends as 0.5 blue. The
    // camera has not moved, so the same two screen points still serve, with their colours
    // exchanged by the flip.
    sr->SetColor({1, 1, 1, 0.5f});
    Draw();
    EXPECT_TRUE(Near(Pixel(static_cast<int>(l.x), ly), {0, 0, 0.5f, 1}));
    EXPECT_TRUE(Near(Pixel(static_cast<int>(r.x), ly), {0.5f, 0, 0, 1}));
}

TEST_F(WorldRender, DrawnPositionsMatchWorldToScreenPoint) {
    auto* cam = AddCamera({1, 2, -12});
    // Position and direction are both off the axes, so an error in the camera's rotation shows as
    // well as one in its place.
    cam->transform().LookAt({3, 1, 0});
    Vec3 target{4, -1, 2};
    // The square is small on purpose: a projection that is off by more than a little misses it and
    // finds the background.
    AddSquare(target, 0.15f, kRed);
    Draw();
    Vec3 s = cam->WorldToScreenPoint(target);
    // Screen points have their origin at the bottom; the frame's rows start at the top.
    EXPECT_TRUE(Near(Pixel(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y)), kRed));
}

TEST_F(WorldRender, ObjectsBehindTheCameraOrBeyondFarAreNotDrawnAndCrossingTheNearPlaneIsClipped) {
    auto* cam = AddCamera();
    cam->SetClipPlanes(0.3f, 50.0f);
    AddSquare({0, 0, -20}, 3.0f, kRed);  // behind
    // Made large so that it would show clearly if the far plane at 50 did not hold it back.
    AddSquare({0, 0, 60}, 30.0f, kBlue); // beyond far
    Draw();
    EXPECT_EQ(CountNear(kRed), 0);
    EXPECT_EQ(CountNear(kBlue), 0);
    // The count shows that both squares were rejected before drawing, which black pixels alone
    // could not prove.
    EXPECT_EQ(render->LastStats().culled, 2);
    // A wall standing from behind the camera to in front of it: only its front part shows.
    auto* wall = GameObject::Create("Wall");
    // The quarter turn lays the wall's long side along z, from -20 to 20, at x = 0.5. Without
    // clipping, the part behind the camera would be divided by a negative depth: 0.5 / -5 is -0.1,
    // a point on the wrong side of the picture. The last check watches that side.
    wall->transform().SetEulerAngles({0, 90, 0}); // its plane holds the camera's forward
    wall->transform().SetPosition({0.5f, 0, 0});
    auto* p = wall->AddComponent<PolygonRenderer>();
    p->SetPoints({{-20, -1}, {20, -1}, {20, 1}, {-20, 1}});
    p->SetColor(kGreen);
    Draw();
    EXPECT_GT(CountNear(kGreen), 0);
    EXPECT_TRUE(Near(Pixel(2, kH / 2), kBlack)); // the left side holds nothing
}

TEST_F(WorldRender, ParticleBurstEmitsGlowsAndDiesAfterItsLifetime) {
    AddCamera();
    auto* go = GameObject::Create("Stars");
    auto* burst = go->AddComponent<ParticleBurst>();
    EXPECT_EQ(burst->AliveCount(), 20); // emits when enabled
    burst->SetCount(50);
    burst->SetLifetime(0.5f);
    // At zero speed the particles stay where they start, so the centre pixel must be bright.
    burst->SetSpeed(0, 0);
    burst->SetSize(1.0f, 1.0f);
    burst->SetColors({1, 1, 0, 1}, {1, 1, 0, 1});
    // Restarting applies the new settings to a fresh burst. The count of 50, not 70, shows that
    // the first 20 particles are gone.
    burst->Stop();
    burst->Play();
    EXPECT_EQ(burst->AliveCount(), 50);
    Draw();
    EXPECT_GT(Pixel(kW / 2, kH / 2).r, 0.5f);
    // 0.6 seconds is past the lifetime of 0.5, so one step ends all the particles and the burst
    // with them.
    burst->Simulate(0.6f);
    EXPECT_FALSE(burst->IsPlaying());
    Draw();
    EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), kBlack));
}

TEST_F(WorldRender, OverlaysDrawAfterTheCamerasByOrder) {
    AddCamera()->SetBackgroundColor(kBlue);
    std::vector<int> order;
    // The overlays are added with orders 2, 9 and 1, so drawing them as they were added could not
    // give the expected list. Orders 1 and 2 fill the same square, and green on top confirms the
    // sequence in pixels.
    render->AddOverlay(
        [&](Graphics& g) {
            order.push_back(2);
            g.FillRect({0, 0, 10, 10}, kGreen);
        },
        2);
    int id = render->AddOverlay([&](Graphics&) { order.push_back(9); }, 9);
    render->AddOverlay(
        [&](Graphics& g) {
            order.push_back(1);
            g.FillRect({0, 0, 10, 10}, kRed);
        },
        1);
    Draw();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 9}));
    EXPECT_TRUE(Near(Pixel(5, 5), kGreen));
    EXPECT_TRUE(Near(Pixel(50, 50), kBlue));
    render->RemoveOverlay(id);
    // The callbacks append on each draw, so the list must be emptied before the second one is
    // judged.
    order.clear();
    Draw();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(WorldRender, ScreenshotIsThePresentedFrameAsAReadablePng) {
    AddCamera();
    AddSquare({0, 0, 0}, 1.0f, kRed);
    auto file = std::filesystem::temp_directory_path() / "halvex_render_shot.png";
    // A picture left by an earlier run could otherwise be read back and pass for the new one.
    std::filesystem::remove(file);
    // The request applies to the next frame, so it has to come before Draw().
    graphics->CaptureNextFrame(file);
    Draw();
    SDL_Surface* s = IMG_Load(file.string().c_str());
    ASSERT_TRUE(s) << IMG_GetError();
    // The loader picks a pixel layout to suit the file. Converting to 32-bit ARGB lets at() read
    // each pixel as one number.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    ASSERT_TRUE(argb);
    EXPECT_EQ(argb->w, kW);
    EXPECT_EQ(argb->h, kH);
    auto at = [&](int x, int y) {
        // Rows are pitch bytes apart, which may be more than 4 * w, so the row is found in bytes
        // before x counts whole pixels.
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                      y * argb->pitch)[x];
    };
    // The mask drops the alpha byte, leaving 0xRRGGBB.
    EXPECT_EQ(at(kW / 2, kH / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(1, 1) & 0xFFFFFF, 0u);
    SDL_FreeSurface(argb);
    std::filesystem::remove(file);
}

TEST_F(WorldRender, LowerDrawingResolutionIsScaledUpToTheOutput) {
    AddCamera();
    AddSquare({0, 0, 0}, 1.0f, kRed);
    ASSERT_TRUE(graphics->SetResolution(kW / 2, kH / 2));
    // Screen reports the size that is drawn at, not the size of the output.
    EXPECT_EQ(Screen::Width(), kW / 2);
    auto file = std::filesystem::temp_directory_path() / "halvex_render_low.png";
    graphics->CaptureNextFrame(file);
    render->Render();
    SDL_Surface* s = IMG_Load(file.string().c_str());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, kW); // the output keeps its size
    SDL_FreeSurface(s);
    std::filesystem::remove(file);
    std::vector<std::uint32_t> low;
    // The captured file has the output's size while the frame read back has the lower drawing
    // size; the test needs both to tell the two apart.
    ASSERT_TRUE(graphics->ReadFrame(low));
    // The expression runs from left to right as ((kW / 2) * kH) / 2, which equals the product of
    // the two halves when kH is even.
    EXPECT_EQ(low.size(), static_cast<std::size_t>(kW / 2 * kH / 2));
}

} // namespace
