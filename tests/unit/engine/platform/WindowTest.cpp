// A real window (run under Xvfb by CTest): resizing rescales or letterboxes the picture and the
// pointer follows the picture, so a button answers where it is drawn; through OpenGL and through
// the window's own surface (no OpenGL) alike.
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace engine;

/// Whether 0xRRGGBB is the button's green (filtering may soften it a little).
bool IsGreen(std::uint32_t rgb) {
    return ((rgb >> 16) & 255) < 0x30 && ((rgb >> 8) & 255) > 0xC0 && (rgb & 255) < 0x30;
}

class Window : public ::testing::TestWithParam<RendererChoice> {
protected:
    void SetUp() override {
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "needs a display (CTest runs this under xvfb-run)";
        }
        dir = std::filesystem::temp_directory_path() / ("halvex_window_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        options.windowWidth = 540;
        options.windowHeight = 960;
        options.fixedDt = 1.0 / 60.0;
        options.fixedDtSet = true;
        options.dataDir = dir / "data";
        options.renderer = GetParam();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    /// A black world and a 540 x 960 canvas with a green 200 x 100 button 300 units below its
    /// centre, whose clicks are counted.
    void BuildScene() {
        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>()->SetBackgroundColor(Color::Black());
        GameObject* root = app->scene().Adopt(RectTransform::CreateUIObject("Canvas"));
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>()->SetReferenceResolution({540, 960});
        root->AddComponent<GraphicRaycaster>();
        RectTransform& rt = RectTransform::CreateUIChild(root->transform(), "Play");
        rt.SetSizeDelta({200, 100});
        rt.SetAnchoredPosition({0, -300});
        rt.gameObject().AddComponent<Image>()->SetColor({0, 1, 0, 1});
        rt.gameObject().AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
    }

    /// Resizes the window and runs a few frames for the resize to arrive.
    void Resize(int w, int h) {
        ASSERT_TRUE(app->ResizeWindow(w, h));
        for (int i = 0; i < 10; ++i) {
            app->Step();
        }
    }

    /// A left click at window units (x, y), one frame pressed.
    void Click(int x, int y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(SDL_GetMouseFocus() ? SDL_GetMouseFocus() : nullptr);
            e.button.which = 0;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
            app->Step();
        }
    }

    /// The window's picture after one more frame, as 0xRRGGBB at (x, y) in window pixels.
    std::uint32_t ShownPixel(int x, int y) {
        std::filesystem::path file = dir / "shot.png";
        std::filesystem::remove(file);
        app->graphics().CaptureNextFrame(file);
        app->Step();
        SDL_Surface* shot = IMG_Load(file.string().c_str());
        EXPECT_TRUE(shot) << IMG_GetError();
        if (!shot) {
            return 0xFFFFFFFF;
        }
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch)[x];
        SDL_FreeSurface(argb);
        SDL_FreeSurface(shot);
        return p & 0xFFFFFF;
    }

    std::filesystem::path dir;
    AppOptions options;
    std::unique_ptr<App> app;
    int clicks = 0;
};

TEST_P(Window, ResizedPictureIsRescaledOrLetterboxedAndButtonsAnswerWhereDrawn) {
    app = std::make_unique<App>(options);
    ASSERT_TRUE(app->Init());
    BuildScene();
    for (int i = 0; i < 3; ++i) {
        app->Step();
    }

    // Each size, and where the button's centre and a point beside it are drawn, in window units.
    struct Case {
        int w, h;
        int buttonX, buttonY; // centre of the button
        int besideX, besideY; // on the black around the button or on a bar
    };
    const Case cases[] = {
        {540, 960, 270, 780, 100, 780},  // as opened
        {270, 480, 135, 390, 30, 390},   // smaller: the picture is scaled down
        {1200, 960, 600, 780, 100, 780}, // wider: upright picture, bars left and right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Resize(c.w, c.h);
        EXPECT_GT(app->graphics().Height(), app->graphics().Width()) << "the picture stays upright";
        EXPECT_TRUE(IsGreen(ShownPixel(c.buttonX, c.buttonY)));
        EXPECT_EQ(ShownPixel(c.besideX, c.besideY), 0u);
        int before = clicks;
        Click(c.besideX, c.besideY);
        EXPECT_EQ(clicks, before) << "a press beside the button is not a click";
        Click(c.buttonX, c.buttonY);
        EXPECT_EQ(clicks, before + 1) << "the button answers where it is drawn";
    }
}

TEST_P(Window, FixedDrawingResolutionIsScaledIntoTheResizedWindow) {
    app = std::make_unique<App>(options);
    ASSERT_TRUE(app->Init());
    BuildScene();
    Screen::SetResolution(270, 480, true); // as the game does on large screens
    for (int i = 0; i < 3; ++i) {
        app->Step();
    }
    Resize(1080, 960); // the 270 x 480 picture is shown 540 x 960, bars of 270 each side
    EXPECT_EQ(app->graphics().Width(), 270);
    EXPECT_TRUE(IsGreen(ShownPixel(540, 780)));
    EXPECT_EQ(ShownPixel(200, 780), 0u);
    Click(540, 780);
    EXPECT_EQ(clicks, 1);
    Click(200, 780);
    EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Presenting, Window, ::testing::Values(RendererChoice::Gpu, RendererChoice::Software),
                         [](const auto& param) {
                             return param.param == RendererChoice::Gpu ? "Gpu" : "Software";
                         });

} // namespace
