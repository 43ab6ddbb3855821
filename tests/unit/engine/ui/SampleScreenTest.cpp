/*
 * Loads a complete UI screen from its asset, draws it without a window and then operates it by
 * object name, once per screen size. The fixture builds the template, the graphics and the scene
 * in that order, and the test body draws one frame before it touches anything. Positions and
 * pixels are checked first, because the driver steps afterwards change the state of the controls.
 */
#include "UITestKit.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using engine::Vec2;

namespace {

struct ScreenSize {
    int w, h;
};

/// The sample screen (assets/UI/UI_Sample.json) loaded into a scene and drawn headless at a window
/// size. With HALVEX_UI_SCREENSHOT_DIR set, each size is also saved there as a PNG to look at.
class SampleScreen : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        // Registration comes before loading, since the asset contains UI components that have to
        // be built from their descriptions.
        engine::RegisterUIComponents();
        std::string error;
        auto file = std::filesystem::path(HALVEX_SOURCE_DIR) / "assets/UI/UI_Sample.json";
        sample = engine::Template::LoadAsset(file, error);
        // A fatal failure in SetUp skips the test body, but TearDown still runs. Resetting
        // pointers that were never filled is harmless there.
        ASSERT_TRUE(sample) << error;
        const ScreenSize& s = GetParam();
        graphics = engine::Graphics::CreateHeadless(s.w, s.h, error);
        ASSERT_TRUE(graphics) << error;
        scene = std::make_unique<engine::Scene>();
        scene->MakeCurrent();
        root = scene->Instantiate(*sample->root());
        canvases = &engine::CanvasSystem::Of(*scene);
    }
    void TearDown() override {
        // The scene goes first, so nothing in it outlives the graphics it was drawn with.
        scene.reset();
        graphics.reset();
    }

    std::shared_ptr<engine::Template> sample;
    std::unique_ptr<engine::Graphics> graphics;
    std::unique_ptr<engine::Scene> scene;
    engine::GameObject* root = nullptr;
    engine::CanvasSystem* canvases = nullptr;
};

} // namespace

TEST_P(SampleScreen, FitsTheWindowDrawsBothLanguagesAndWorksByName) {
    const ScreenSize& s = GetParam();
    // The pixels are copied into `f`, so they still show the untouched screen after the frame has
    // ended and the controls have been used.
    test::Frame f = test::DrawFrame(*canvases, *graphics);
    if (const char* dir = std::getenv("HALVEX_UI_SCREENSHOT_DIR")) {
        // DrawFrame leaves the frame open, so it is ended here before the screenshot is saved.
        graphics->EndFrame();
        std::string error;
        auto file = std::filesystem::path(dir) /
                    ("UI_Sample_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        EXPECT_TRUE(graphics->SaveScreenshot(file, error)) << error;
    }
    engine::UIDriver driver(*scene);
    // Every control lies wholly on the screen.
    for (const char* name : {"btn_Start", "btn_Rank", "tgl_Music", "sld_Volume", "ipt_Nick", "img_Timer",
                             "scr_List", "Title", "Title_CN", "Footer"}) {
        engine::GameObject* g = driver.Find(name);
        ASSERT_NE(g, nullptr) << name;
        auto c = static_cast<engine::RectTransform&>(g->transform()).GetWorldCorners();
        // Half a pixel of slack lets a control sit exactly on the border despite rounding.
        EXPECT_GE(c[0].x, -0.5f) << name;
        EXPECT_GE(c[0].y, -0.5f) << name;
        EXPECT_LE(c[2].x, s.w + 0.5f) << name;
        EXPECT_LE(c[2].y, s.h + 0.5f) << name;
    }
    // The Chinese title has ink where it stands.
    auto title = static_cast<engine::RectTransform&>(driver.Find("Title_CN")->transform()).GetWorldCorners();
    int x0 = static_cast<int>(title[0].x), x1 = static_cast<int>(title[2].x);
    // Corners count up from the bottom and pixel rows count down from the top, so the upper edge
    // gives the first row. On a screen 960 high, a top edge at 900 becomes row 60.
    int y0 = s.h - static_cast<int>(title[2].y), y1 = s.h - static_cast<int>(title[0].y);
    // More than a twentieth of the area must be lit: over 500 pixels for a title of 200 x 50.
    EXPECT_GT(f.CountLit(x0, y0, x1, y1, 0.4f), (x1 - x0) * (y1 - y0) / 20);

    int started = 0;
    driver.Find("btn_Start")->GetComponent<engine::Button>()->onClick.AddListener([&] { ++started; });
    EXPECT_TRUE(driver.Press("btn_Start"));
    EXPECT_EQ(started, 1);
    auto* music = driver.Find("tgl_Music")->GetComponent<engine::Toggle>();
    EXPECT_TRUE(music->isOn());
    EXPECT_TRUE(driver.Press("tgl_Music")) << "the label is part of the toggle";
    EXPECT_FALSE(music->isOn());
    EXPECT_TRUE(driver.Type("ipt_Nick", "玩家一号ABCDEFGHIJ"));
    // Four Chinese and eight Latin characters remain of the fourteen typed. The limit of twelve
    // therefore counts characters and not UTF-8 bytes, of which the Chinese part alone has twelve.
    EXPECT_EQ(driver.Find("ipt_Nick")->GetComponent<engine::InputField>()->text(), "玩家一号ABCDEFGH");
    auto* list = driver.Find("scr_List")->GetComponent<engine::ScrollRect>();
    float before = list->content()->AnchoredPosition().x;
    EXPECT_TRUE(driver.Swipe("scr_List", {-200, 0}));
    // The content has to follow the swipe to the left, but the bound is looser than the full 200
    // units.
    EXPECT_LT(list->content()->AnchoredPosition().x, before - 100);
    EXPECT_FALSE(driver.Press("Title")) << "a label is not a button";
    EXPECT_NE(driver.Describe().find("UI_Sample"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Windows, SampleScreen,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{600, 800},
                                           ScreenSize{1080, 2520}),
                         [](const auto& param) {
                             // The size becomes part of the test's name, so a failure shows which
                             // window it belongs to. Two equal sizes would produce duplicate
                             // names, which GoogleTest rejects.
                             return std::to_string(param.param.w) + "x" + std::to_string(param.param.h);
                         });
