#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace engine;

/// A "window" whose renderer is SDL's software renderer over a surface of 200 x 300 pixels: what
/// a window over a software rasteriser shows is read back from that surface.
class SoftwareWindow : public ::testing::Test {
protected:
    void SetUp() override {
        output = SDL_CreateRGBSurfaceWithFormat(0, 200, 300, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(output);
        window = SDL_CreateSoftwareRenderer(output);
        ASSERT_TRUE(window);
        std::string error;
        graphics = Graphics::CreateSoftwareWindow(window, 100, 150, error);
        ASSERT_TRUE(graphics) << error;
    }
    void TearDown() override {
        graphics.reset();
        SDL_DestroyRenderer(window);
        SDL_FreeSurface(output);
    }
    std::uint32_t Shown(int x, int y) const {
        return static_cast<const std::uint32_t*>(output->pixels)[y * (output->pitch / 4) + x] & 0xFFFFFFu;
    }
    /// A frame with a red left half drawn from a picture and a blue right half.
    void DrawFrame() {
        graphics->BeginFrame();
        float w = static_cast<float>(graphics->Width()), h = static_cast<float>(graphics->Height());
        graphics->DrawImage(*red, {0, 0, w / 2, h});
        graphics->FillRect({w / 2, 0, w / 2, h}, {0, 0, 1, 1});
        graphics->EndFrame();
    }

    SDL_Surface* output = nullptr;
    SDL_Renderer* window = nullptr;
    std::unique_ptr<Graphics> graphics;
    std::shared_ptr<Texture> red = [] {
        auto t = Texture::Create(2, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                t->SetPixel(x, y, {1, 0, 0, 1});
            }
        }
        return t;
    }();
};

TEST_F(SoftwareWindow, TheFrameIsDrawnWithSpansAndShownInThePresentRectangleAfterAResize) {
    EXPECT_FALSE(graphics->Headless());
    EXPECT_TRUE(graphics->SpanFill());
    EXPECT_EQ(graphics->OutputSize().x, 200.0f); // the window's size, not the picture's
    graphics->SetPresentRect({0, 0, 200, 300});
    DrawFrame();
    EXPECT_EQ(Shown(50, 150), 0xFF0000u);
    EXPECT_EQ(Shown(150, 150), 0x0000FFu);

    // A new drawing resolution and a letterboxed place: the picture and its textures follow.
    ASSERT_TRUE(graphics->SetResolution(60, 90));
    graphics->SetPresentRect({40, 0, 120, 180});
    DrawFrame();
    EXPECT_EQ(graphics->Width(), 60);
    EXPECT_EQ(Shown(20, 100), 0x000000u); // the bar beside the picture
    EXPECT_EQ(Shown(60, 90), 0xFF0000u);
    EXPECT_EQ(Shown(140, 90), 0x0000FFu);
    EXPECT_EQ(Shown(100, 250), 0x000000u); // below the picture
}

} // namespace
