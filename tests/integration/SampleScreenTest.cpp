#include "SandboxScreens.h"
#include "game/ui/SampleItem.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UI_Sample.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using engine::Vec2;

/// The UI sample opened as `halvex-sandbox --screen Sample` opens it: a headless program, the
/// screen root and the screen manager, driven by object names through the canvas's pointer events.
class SampleScreen : public ::testing::Test {
protected:
    void Open(int w, int h) {
        // CTest runs these cases side by side, so each process has its own folder.
        dir = std::filesystem::temp_directory_path() /
              ("halvex-ui-sample-" + std::to_string(::getpid()) + "-" + std::to_string(w));
        engine::AppOptions options;
        options.headless = true;
        options.windowWidth = w;
        options.windowHeight = h;
        options.dataDir = dir / "data";
        app = std::make_unique<engine::App>(options);
        ASSERT_TRUE(app->Init());
        ASSERT_TRUE(sandbox::SetupScreen(*app, "Sample", run));
        screen = dynamic_cast<UI_Sample*>(run.screen);
        ASSERT_NE(screen, nullptr);
        driver = std::make_unique<OrvelBasic::UI::ScreenDriver>(app->scene(), *run.mgr);
        Frames(1);
    }
    void TearDown() override {
        driver.reset();
        app.reset();
        run.Reset();
        std::filesystem::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(app->Step());
        }
    }
    /// The page the list rests on: its content's x must be a page's rest position.
    int RestingPage() const {
        SampleList& list = *screen->m_List;
        float x = list.m_ScrollRect->content()->AnchoredPosition().x;
        float page = (-x - list.m_orginX) / list.m_pageWidth;
        EXPECT_NEAR(page, std::round(page), 1e-3f) << "content at " << x;
        return static_cast<int>(std::round(page));
    }
    /// The pages that are lit, by index.
    std::vector<int> LitPages() const {
        std::vector<int> lit;
        for (auto& item : screen->m_List->scrollViewItems) {
            if (static_cast<SampleItem&>(*item).lit()) {
                lit.push_back(item->index);
            }
        }
        return lit;
    }
    int PageClicks() const {
        int n = 0;
        for (std::size_t i = 0; i < UI_Sample::Pages().size(); ++i) {
            n += screen->Clicks("Item" + std::to_string(i));
        }
        return n;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::App> app;
    sandbox::ScreenRun run;
    UI_Sample* screen = nullptr;
    std::unique_ptr<OrvelBasic::UI::ScreenDriver> driver;
};

TEST_F(SampleScreen, OpensThroughTheScreenManagerAndRoutesClicksByName) {
    Open(540, 960);
    EXPECT_EQ(run.mgr->GetUIByPath("UI/UI_Sample"), screen);
    EXPECT_EQ(engine::UIDriver::PathOf(screen->gameObject()), "Canvas/Main/WindowUI/UI_Sample");
    EXPECT_EQ(driver->OpenPaths(), std::vector<std::string>{"UI/UI_Sample"});

    EXPECT_TRUE(driver->Press("btn_Start"));
    EXPECT_TRUE(driver->Press("btn_Start"));
    EXPECT_EQ(screen->Clicks("btn_Start"), 2);
    EXPECT_EQ(screen->Status(), "Started  已开始 ×2");
    EXPECT_TRUE(driver->Press("tgl_Music"));
    EXPECT_EQ(screen->Status(), "Music off  音乐关");
    EXPECT_FALSE(driver->Press("Title")) << "a label is not a button";

    // Typing: the platform's text input runs while the field has the focus.
    EXPECT_TRUE(driver->Type("ipt_Nick", "玩家一号ABCDEFGHIJ", false));
    EXPECT_TRUE(app->TextInputActive());
    EXPECT_TRUE(driver->Press("btn_Rank")) << "a press elsewhere ends the edit and still clicks";
    EXPECT_FALSE(app->TextInputActive());
    EXPECT_EQ(screen->m_Nick->text(), "玩家一号ABCDEFGH");
    EXPECT_EQ(screen->Clicks("btn_Rank"), 1);
    EXPECT_EQ(screen->Status(), "Rankings  排行榜 ×1");

    // A page is a button too: its tap selects it and the list moves there.
    EXPECT_EQ(RestingPage(), 0);
    EXPECT_TRUE(driver->Press("Item1"));
    Frames(30);
    EXPECT_EQ(screen->Clicks("Item1"), 1);
    EXPECT_EQ(screen->Status(), "Page 2  第2页");
    EXPECT_EQ(RestingPage(), 1);
    EXPECT_EQ(LitPages(), std::vector<int>{1});
}

TEST_F(SampleScreen, ASwipePagesTheListAndClicksNoPage) {
    Open(540, 960);
    std::string status = screen->Status();
    // Leftwards across more than two pages (at this size a pixel is two canvas units).
    EXPECT_TRUE(driver->Swipe("scr_List", {-250, 0}, 10));
    Frames(120);
    int page = RestingPage();
    EXPECT_GE(page, 2);
    EXPECT_LT(page, static_cast<int>(UI_Sample::Pages().size()));
    EXPECT_EQ(LitPages(), std::vector<int>{page});
    EXPECT_EQ(PageClicks(), 0) << "the pages under the swipe were dragged, not clicked";
    EXPECT_EQ(screen->Status(), status);

    // Back by a little more than a quarter page: the list settles one page back.
    EXPECT_TRUE(driver->Swipe("scr_List", {30, 0}, 10));
    Frames(120);
    EXPECT_EQ(RestingPage(), page - 1);
    EXPECT_EQ(PageClicks(), 0);
    EXPECT_TRUE(driver->Press("Item" + std::to_string(page - 1)));
    EXPECT_EQ(PageClicks(), 1) << "a tap on the middle page still clicks";
}

struct WindowSize {
    int w, h;
};

class SampleScreenSizes : public SampleScreen, public ::testing::WithParamInterface<WindowSize> {};

// With HALVEX_UI_SCREENSHOT_DIR set, each size is also saved there as a PNG to look at.
TEST_P(SampleScreenSizes, FitsTheWindowAndDrawsBothLanguages) {
    const WindowSize& s = GetParam();
    Open(s.w, s.h);
    engine::UIDriver& ui = driver->driver();
    for (const char* name : {"btn_Start", "btn_Rank", "tgl_Music", "sld_Volume", "ipt_Nick", "img_Timer",
                             "scr_List", "Title", "Title_CN", "txt_Status", "Footer"}) {
        engine::GameObject* g = ui.Find(name);
        ASSERT_NE(g, nullptr) << name;
        auto c = static_cast<engine::RectTransform&>(g->transform()).GetWorldCorners();
        EXPECT_GE(c[0].x, -0.5f) << name;
        EXPECT_GE(c[0].y, -0.5f) << name;
        EXPECT_LE(c[2].x, s.w + 0.5f) << name;
        EXPECT_LE(c[2].y, s.h + 0.5f) << name;
    }
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(app->graphics().ReadFrame(frame));
    // The Chinese title has ink where it stands, in its own colour: real glyphs, not empty boxes.
    auto title = static_cast<engine::RectTransform&>(ui.Find("Title_CN")->transform()).GetWorldCorners();
    int x0 = static_cast<int>(title[0].x), x1 = static_cast<int>(title[2].x);
    int y0 = s.h - static_cast<int>(title[2].y), y1 = s.h - static_cast<int>(title[0].y);
    int ink = 0;
    for (int y = std::max(0, y0); y < std::min(s.h, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(s.w, x1); ++x) {
            std::uint32_t p = frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.w) +
                                    static_cast<std::size_t>(x)];
            ink += ((p >> 16) & 255) > 160 && ((p >> 8) & 255) > 90 ? 1 : 0; // the title's orange
        }
    }
    EXPECT_GT(ink, (x1 - x0) * (y1 - y0) / 30);
    if (const char* shots = std::getenv("HALVEX_UI_SCREENSHOT_DIR")) {
        std::string error;
        auto file = std::filesystem::path(shots) /
                    ("UI_Sample_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        EXPECT_TRUE(app->graphics().SaveScreenshot(file, error)) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SampleScreenSizes,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{600, 800},
                                           WindowSize{1080, 2520}),
                         [](const auto& param) {
                             return std::to_string(param.param.w) + "x" + std::to_string(param.param.h);
                         });

} // namespace
