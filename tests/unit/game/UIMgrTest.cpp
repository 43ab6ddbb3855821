/*
 * Drives the screen manager, the screen driver and the loading window through an engine scene,
 * using screen templates written as JSON text. A test opens screens by path through the fixture's
 * manager, which is built on first use and needs the canvas to exist by then. The screens take
 * their layer, depth and way of closing from the template and record what happens to them, so the
 * tests can compare that record with the manager's own lists. Stepping frames lets pending loads
 * complete and destroyed objects disappear, so checks before and after a step can differ on
 * purpose.
 */
#include "game/ui/UIMgr.h"

#include "LogCapture.h"
#include "UiTestKit.h"
#include "game/base/EventManager.h"
#include "game/common/XDebug.h"
#include "game/ui/LoadWindow.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMain.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using engine::GameObject;
using engine::RectTransform;
using OrvelBasic::UI::ScreenDriver;
using OrvelBasic::UI::UIBase;
using OrvelBasic::UI::UIMain;
using OrvelBasic::UI::UIMgr;
using OrvelBasic::UI::UIType;

namespace {

/// A game screen whose layer, sort order and close kind come from its template; it records the
/// clicks routed to it and how often it was created.
class ProbeScreen : public UIMain {
    ENGINE_COMPONENT(ProbeScreen)

public:
    ProbeScreen() = default;
    // A copy takes over the three configured values but starts with no clicks and no closes, so
    // nothing recorded on one screen shows up in another made from it.
    ProbeScreen(const ProbeScreen& o) : UIMain(o), layer(o.layer), depth(o.depth), closeType(o.closeType) {}

    // Cast to the screen type as it stands: 100 puts the screen under WindowUI, 600 under TopUI.
    std::int64_t layer = 100;
    std::int64_t depth = -1; ///< -1: the layer's value
    // With 0 closing destroys the screen; with 1 it is switched off and kept for the next opening
    // of the same path.
    std::int64_t closeType = 0;
    std::vector<std::string> clicks;
    int closes = 0;
    // Shared by all probes and counted in Awake, so a screen that is handed out again does not
    // raise it. SetUp resets it, as it would otherwise carry over from test to test.
    static inline int created = 0;

    ::OrvelBasic::UI::UIType UIType() const override { return static_cast<::OrvelBasic::UI::UIType>(layer); }
    // A negative depth defers to the base class. UI_Deep sets 150 while its layer is 100, which is
    // how a test gets a screen whose depth differs from its layer.
    std::int32_t UIDepth() const override {
        return depth < 0 ? UIMain::UIDepth() : static_cast<std::int32_t>(depth);
    }
    std::int32_t CloseType() const override { return static_cast<std::int32_t>(closeType); }
    void OnClose() override {
        ++closes;
        UIMain::OnClose();
    }
    void VisitFields(engine::FieldVisitor& v) override {
        engine::Field(v, "layer", layer);
        engine::Field(v, "depth", depth);
        engine::Field(v, "closeType", closeType);
    }

protected:
    void Awake() override {
        UIMain::Awake();
        ++created;
    }
    void OnButtonClick(engine::Button& btn) override {
        // A name outside these two goes to the logging branch; btn_Other exists in the window
        // template to reach it.
        if (btn.name() == "btn_Known" || btn.name() == "btn_Hidden") {
            clicks.push_back(btn.name());
        } else {
            LogUnknownButton(btn);
        }
    }
};

/// A screen root filling its parent, carrying `components` and `children` (JSON text).
std::string Screen(std::string_view name, std::string_view components, std::string_view children = "") {
    // The texts are pasted in unescaped and the brackets are added here, so callers pass
    // comma-separated JSON objects without the enclosing list, or nothing for no children.
    return std::string(R"({"name":")") + std::string(name) +
           R"(","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},"components":[)" +
           std::string(components) + R"(],"children":[)" + std::string(children) + "]}";
}

// The close kind comes before the depth: Probe(100, 1) is a window kept on closing, Probe(100, 0,
// 150) a window destroyed on closing with its own depth.
std::string Probe(int layer, int closeType = 0, int depth = -1) {
    return R"({"type":"ProbeScreen","fields":{"layer":)" + std::to_string(layer) + R"(,"closeType":)" +
           std::to_string(closeType) + R"(,"depth":)" + std::to_string(depth) + "}}";
}

// The position is JSON text too, pasted in as a two-number array. The Image beside the Button
// gives it something to draw and hit.
std::string ButtonChild(std::string_view name, bool active = true, std::string_view position = "[0,0]") {
    return std::string(R"({"name":")") + std::string(name) + R"(","active":)" + (active ? "true" : "false") +
           R"(,"rect":{"sizeDelta":[200,100],"anchoredPosition":)" + std::string(position) +
           R"(},"components":[{"type":"Image"},{"type":"Button"}]})";
}

// The centres are 300 apart and the buttons 100 high, so none overlaps another and a press at one
// cannot land on its neighbour. btn_Hidden starts inactive to show that wiring reaches
// switched-off children.
const std::string kButtons = ButtonChild("btn_Known", true, "[0,300]") + "," +
                             ButtonChild("btn_Hidden", false, "[0,0]") + "," +
                             ButtonChild("btn_Other", true, "[0,-300]");

class UIMgrTest : public halvex_test::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        // The templates name this component by its type text, so it has to be registered before a
        // screen is created from them.
        engine::ComponentRegistry::Register<ProbeScreen>();
        ProbeScreen::created = 0;
        WriteAsset("UI/UI_Window", Screen("UI_Window", Probe(100), kButtons));
        WriteAsset("UI/UI_Top", Screen("UI_Top", Probe(600), ButtonChild("btn_Known")));
        WriteAsset("UI/UI_Reuse", Screen("UI_Reuse", Probe(100, 1)));
        WriteAsset("UI/UI_Deep", Screen("UI_Deep", Probe(100, 0, 150)));
        WriteAsset("UI/UI_Plain", Screen("UI_Plain", R"({"type":"Image"})"));
        // Has to stand before the first call of Mgr(), because the manager looks for the screen
        // root while it is being constructed.
        canvas = &MakeCanvas();
    }
    void TearDown() override {
        // The manager goes while the scene still exists. Left to the fixture's destructor, it
        // would outlive the scene that the base class tears down next.
        mgr.reset();
        UiScene::TearDown();
    }
    // Builds the manager on first use, so a test can change the canvas or the screen size
    // beforehand, or construct a manager of its own without a second one in the scene.
    UIMgr& Mgr() {
        if (!mgr) {
            mgr = std::make_unique<UIMgr>(loader);
        }
        return *mgr;
    }
    // Gives null both when nothing opened and when the opened screen carries no ProbeScreen. With
    // onlyOne, a screen already open under the path is returned instead of a new one.
    ProbeScreen* Open(std::string_view path, bool onlyOne = true) {
        return Mgr().CreateUIByPath<ProbeScreen>(path, onlyOne);
    }
    /// The layer root a screen stands under.
    static std::string LayerOf(const UIBase& ui) { return ui.transform().Parent()->gameObject().name(); }

    GameObject* canvas = nullptr;
    // Declared before the manager that is built with it, so it is destroyed after it.
    engine::AssetLoader loader;
    std::unique_ptr<UIMgr> mgr;
};

// ---- Construction ----------------------------------------------------------------------------

TEST_F(UIMgrTest, BuildsOneLayerRootPerTypeInOrderWithDepthsAndSortOrders) {
    UIMgr& m = Mgr();
    engine::Transform* main = canvas->transform().Find("Main");
    ASSERT_NE(main, nullptr);
    struct Expect {
        UIType type;
        const char* name;
        float z;
        int sortOrder; // -1: no canvas of its own
    };
    // The row order is the expected child order. From SceneUI on, z is the negated sort order
    // (WindowUI: -100 and 100), so each later layer is both nearer and drawn later; the two layers
    // before it have no canvas and a positive z.
    const Expect expected[] = {
        {UIType::HUDUI, "HUDUI", 200, -1},           {UIType::SceneBack, "SceneBack", 100, -1},
        {UIType::SceneUI, "SceneUI", 0, 0},          {UIType::WindowUI, "WindowUI", -100, 100},
        {UIType::WarningUI, "WarningUI", -200, 200}, {UIType::BannerUI, "BannerUI", -300, 300},
        {UIType::LoadingUI, "LoadingUI", -400, 400}, {UIType::DisplayUI, "DisplayUI", -500, 500},
        {UIType::TopUI, "TopUI", -600, 600}};
    // An exact count, so a surplus layer fails too, and a fatal check, because the loop indexes
    // the children up to 8.
    ASSERT_EQ(main->ChildCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        RectTransform* root = m.GetUIParent(e.type);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(main->GetChild(i), root);
        EXPECT_EQ(root->gameObject().name(), e.name);
        EXPECT_EQ(root->gameObject().layer(), 5);
        EXPECT_EQ(root->AnchorMin(), engine::Vec2(0, 0));
        EXPECT_EQ(root->AnchorMax(), engine::Vec2(1, 1));
        EXPECT_EQ(root->SizeDelta(), engine::Vec2(0, 0));
        EXPECT_FLOAT_EQ(root->AnchoredPosition3D().z, e.z);
        auto* c = root->gameObject().GetComponent<engine::Canvas>();
        if (e.sortOrder < 0) {
            EXPECT_EQ(c, nullptr);
            EXPECT_EQ(root->gameObject().GetComponent<engine::GraphicRaycaster>(), nullptr);
        } else {
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->overrideSorting());
            EXPECT_EQ(c->sortingOrder(), e.sortOrder);
            EXPECT_NE(root->gameObject().GetComponent<engine::GraphicRaycaster>(), nullptr);
        }
    }
    // A value that belongs to no layer gives null and does not fall back to a default layer.
    EXPECT_EQ(m.GetUIParent(static_cast<UIType>(7)), nullptr);
    EXPECT_EQ(m.CanvasTrans.Get(), &canvas->transform());
    EXPECT_EQ(m.Canvas.Get(), canvas->GetComponent<engine::Canvas>());
}

TEST_F(UIMgrTest, ScalerMatchesHeightOnlyOnScreensWiderThanSixteenToNine) {
    struct Case {
        int w, h;
        float match;
    };
    // 2000/1080 is about 1.85, above 16:9 (about 1.78), so the match becomes 1. 1920/1080 is
    // exactly 16:9 and 1080/1920 far below it, so both keep the value set beforehand.
    for (Case c : {Case{2000, 1080, 1.0f}, Case{1920, 1080, 0.25f}, Case{1080, 1920, 0.25f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::Screen::SetSize(c.w, c.h);
        auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
        // A marker value the manager would not choose itself: finding it again proves the scaler
        // was left alone. It is set anew in each round because the first one changes it to 1.
        scaler->SetMatchWidthOrHeight(0.25f);
        UIMgr m(loader);
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), c.match);
    }
}

TEST_F(UIMgrTest, WithoutScreenRootLogsAndOpensNothing) {
    engine::Destroy(canvas);
    Frames(1);
    // Capturing starts before the manager is built, since the message is logged by the
    // constructor.
    halvex_test::LogCapture log;
    UIMgr m(loader);
    auto texts = log.TakeTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "UIRoot not found"), texts.end());
    EXPECT_EQ(m.CreateUIByPath("UI/UI_Window"), nullptr);
    EXPECT_EQ(m.GetUIParent(UIType::WindowUI), nullptr);
}

TEST_F(UIMgrTest, IdentifiersStartAtOneAndWrapBeforeTheLargestValue) {
    UIMgr& m = Mgr();
    EXPECT_EQ(m.GetNextGUID(), 1);
    EXPECT_EQ(m.GetNextGUID(), 2);
    // From a last value of 2^63 - 3 the next is 2^63 - 2; the step after that goes to 0 instead of
    // the largest value, and counting continues with 1. So 0 appears only after a wrap, not from a
    // new manager.
    m.SetLastGUID(std::numeric_limits<std::int64_t>::max() - 2);
    EXPECT_EQ(m.GetNextGUID(), std::numeric_limits<std::int64_t>::max() - 1); // 2^63 - 2
    EXPECT_EQ(m.GetNextGUID(), 0);                                            // never 2^63 - 1
    EXPECT_EQ(m.GetNextGUID(), 1);
}

// ---- Opening ---------------------------------------------------------------------------------

TEST_F(UIMgrTest, OnlyOneReturnsTheOpenScreenSwitchedOnWithItsIdentifier) {
    ProbeScreen* first = Open("UI/UI_Window");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GUID, 1);
    EXPECT_EQ(first->UIPath, "UI/UI_Window");
    EXPECT_EQ(first->mgr, &Mgr());
    // Switching the object off does not close it: the manager still counts it as open, so the next
    // opening has to switch it on again.
    first->gameObject().SetActive(false);

    ProbeScreen* again = Open("UI/UI_Window");
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GUID, 1);
    EXPECT_TRUE(again->gameObject().activeInHierarchy());
    EXPECT_EQ(ProbeScreen::created, 1);
    EXPECT_EQ(Mgr().OpenScreens().size(), 1u);

    // Without onlyOne a second screen is made for the same path. Its identifier is 2, which shows
    // that returning the open screen above used none up.
    ProbeScreen* second = Open("UI/UI_Window", false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GUID, 2);
    EXPECT_EQ(Mgr().GetUIByPath("UI/UI_Window"), first); // the first in identifier order
}

TEST_F(UIMgrTest, ScreensOpenInTheirDeclaredLayerFillingIt) {
    // Opened before the window, so the layers found below cannot come from the order of opening.
    ProbeScreen* top = Open("UI/UI_Top");
    ProbeScreen* window = Open("UI/UI_Window");
    ASSERT_TRUE(top && window);
    EXPECT_EQ(LayerOf(*top), "TopUI");
    EXPECT_EQ(LayerOf(*window), "WindowUI");
    auto& rect = static_cast<RectTransform&>(window->transform());
    EXPECT_EQ(rect.OffsetMin(), engine::Vec2(0, 0));
    EXPECT_EQ(rect.OffsetMax(), engine::Vec2(0, 0));
    EXPECT_EQ(rect.AnchoredPosition3D(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(rect.LocalScale(), engine::Vec3(1, 1, 1));

    // A template without a screen component gets a plain one in the default layer.
    GameObject* plain = Mgr().CreateUIByPath("UI/UI_Plain");
    ASSERT_NE(plain, nullptr);
    auto* ui = plain->GetComponent<UIBase>();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->UIType(), UIType::WindowUI);
    EXPECT_EQ(LayerOf(*ui), "WindowUI");
    EXPECT_EQ(Mgr().CreateUIByPath<ProbeScreen>("UI/UI_Plain"), nullptr); // open, but no ProbeScreen
}

TEST_F(UIMgrTest, MissingTemplateGivesNothing) {
    halvex_test::LogCapture log;
    EXPECT_EQ(Mgr().CreateUIByPath("UI/UI_Nothing"), nullptr);
    EXPECT_FALSE(log.TakeTexts().empty());
    // A failed load leaves no entry behind, so the path does not count as open.
    EXPECT_TRUE(Mgr().OpenScreens().empty());
}

TEST_F(UIMgrTest, DepthOverrideGivesTheRootItsOwnSortingCanvas) {
    ProbeScreen* deep = Open("UI/UI_Deep");
    ProbeScreen* plain = Open("UI/UI_Window");
    deep->SetChangeDepth();
    plain->SetChangeDepth();
    auto* c = deep->GetComponent<engine::Canvas>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->overrideSorting());
    EXPECT_EQ(c->sortingOrder(), 150);
    EXPECT_NE(deep->GetComponent<engine::GraphicRaycaster>(), nullptr);
    // Its depth equals that of its layer, so the same call adds no canvas and the screen keeps
    // sorting with the layer root.
    EXPECT_EQ(plain->GetComponent<engine::Canvas>(), nullptr);
}

// ---- Asynchronous opening --------------------------------------------------------------------

TEST_F(UIMgrTest, ConcurrentAsyncOpensOfOnePathMakeOneScreenAndCallEachOnceInOrder) {
    std::vector<std::string> calls;
    std::vector<GameObject*> roots;
    Mgr().CreateUIByPathAsync("UI/UI_Window", [&](GameObject* root) {
        calls.push_back("first");
        roots.push_back(root);
    });
    Mgr().CreateUIByPathAsync<ProbeScreen>("UI/UI_Window", [&](ProbeScreen* screen) {
        calls.push_back("typed");
        roots.push_back(screen ? &screen->gameObject() : nullptr);
    });
    // Neither callback runs inside the call that registers it while the load is pending; both wait
    // for the same load and are served in the order they asked.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Mgr().IsLoading("UI/UI_Window"));
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "typed"}));
    ASSERT_EQ(roots.size(), 2u);
    // Rules out two null roots, which would pass the comparison that follows.
    ASSERT_NE(roots[0], nullptr);
    EXPECT_EQ(roots[0], roots[1]);
    EXPECT_EQ(ProbeScreen::created, 1);
    EXPECT_FALSE(Mgr().IsLoading("UI/UI_Window"));

    // Now open: served at once.
    GameObject* now = nullptr;
    // For an open screen the callback runs before the call returns, so callers must be ready for
    // both timings.
    Mgr().CreateUIByPathAsync("UI/UI_Window", [&](GameObject* root) { now = root; });
    EXPECT_EQ(now, roots[0]);
}

TEST_F(UIMgrTest, AsyncOpenKeepsToOneScreenWhenASyncOpenCameFirst) {
    GameObject* served = nullptr;
    Mgr().CreateUIByPathAsync("UI/UI_Window", [&](GameObject* root) { served = root; });
    // Overtakes the pending load. When that load completes, the waiting callback gets this screen
    // and no second one is created.
    ProbeScreen* sync = Open("UI/UI_Window");
    Frames(2);
    EXPECT_EQ(served, &sync->gameObject());
    EXPECT_EQ(ProbeScreen::created, 1);
}

TEST_F(UIMgrTest, FailedAsyncLoadCallsNobodyAndDoesNotBlockThePath) {
    halvex_test::LogCapture log;
    int calls = 0;
    Mgr().CreateUIByPathAsync("UI/UI_Late", [&](GameObject*) { ++calls; });
    Frames(2);
    // Failure is silent towards the caller: the callback is dropped, not called with null.
    EXPECT_EQ(calls, 0);
    // The path must be freed after a failure; otherwise the next request would wait for a load
    // that has already ended.
    EXPECT_FALSE(Mgr().IsLoading("UI/UI_Late"));
    // The template appears: the next request loads it.
    WriteAsset("UI/UI_Late", Screen("UI_Late", Probe(100)));
    // A null root would add 100, so the final count of 1 means exactly one call, with a real
    // screen.
    Mgr().CreateUIByPathAsync("UI/UI_Late", [&](GameObject* root) { calls += root ? 1 : 100; });
    Frames(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(UIMgrTest, ManagerGoneBeforeTheLoadCompletesIsSafe) {
    int calls = 0;
    Mgr().CreateUIByPathAsync("UI/UI_Window", [&](GameObject*) { ++calls; });
    mgr.reset();
    Frames(2);
    // A callback belongs to its manager: once that is gone, the finished load neither creates a
    // screen nor calls anybody.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ProbeScreen::created, 0);
}

// ---- Closing ---------------------------------------------------------------------------------

TEST_F(UIMgrTest, CloseDestroysAndReleasesTheTemplate) {
    ProbeScreen* screen = Open("UI/UI_Window");
    int calls = 0;
    screen->OnCloseCall = [&] { ++calls; };
    // A Ref turns null when its object is destroyed, which a plain pointer could not show.
    engine::Ref<GameObject> root(&screen->gameObject());
    const auto& type = engine::AssetType::Of<engine::Template>();
    EXPECT_TRUE(engine::Assets::IsCached("UI/UI_Window", type));

    Mgr().Close(12345); // not open: ignored
    screen->Close();
    // The pointer is still valid here, as the object is only destroyed with the next frame.
    screen->Close(); // closed already: ignored
    EXPECT_EQ(calls, 1);
    // The manager forgets the screen at once, a frame before the object itself goes.
    EXPECT_EQ(Mgr().GetUIByPath("UI/UI_Window"), nullptr);
    Frames(1);
    EXPECT_FALSE(root);
    EXPECT_FALSE(engine::Assets::IsCached("UI/UI_Window", type));
}

TEST_F(UIMgrTest, HiddenScreenIsReusedWithANewIdentifier) {
    ProbeScreen* screen = Open("UI/UI_Reuse");
    // Copied now, because reopening the same object overwrites its GUID.
    const std::int64_t oldId = screen->GUID;
    screen->Close();
    Frames(1);
    EXPECT_FALSE(screen->gameObject().activeSelf());
    // Counts screens kept for reuse under this path: 1 after closing, 0 again once the screen has
    // been handed out.
    EXPECT_EQ(Mgr().HiddenCount("UI/UI_Reuse"), 1u);
    EXPECT_EQ(screen->closes, 1);

    ProbeScreen* again = Open("UI/UI_Reuse");
    EXPECT_EQ(again, screen);
    EXPECT_NE(again->GUID, oldId);
    EXPECT_TRUE(again->gameObject().activeInHierarchy());
    EXPECT_EQ(LayerOf(*again), "WindowUI");
    EXPECT_EQ(Mgr().HiddenCount("UI/UI_Reuse"), 0u);
    EXPECT_EQ(ProbeScreen::created, 1);

    Mgr().Close(oldId); // the identifier of the earlier opening no longer closes it
    EXPECT_TRUE(again->gameObject().activeSelf());
}

TEST_F(UIMgrTest, CloseAllForcedDestroysEveryScreenButOnesOpenedMeanwhile) {
    ProbeScreen* reuse = Open("UI/UI_Reuse");
    ProbeScreen* window = Open("UI/UI_Window");
    engine::Ref<GameObject> reuseRoot(&reuse->gameObject());
    engine::Ref<GameObject> windowRoot(&window->gameObject());
    // Opens a screen in the middle of CloseAll. It must survive, so the closing may cover only the
    // screens that were open when the call began.
    window->OnCloseCall = [this] { Open("UI/UI_Top"); };

    // Forced closing also destroys the screen that would normally be kept, hence the dead
    // reference and the empty reuse count below.
    Mgr().CloseAll(true);
    auto open = Mgr().OpenScreens();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->UIPath, "UI/UI_Top");
    Frames(1);
    EXPECT_FALSE(reuseRoot);
    EXPECT_FALSE(windowRoot);
    EXPECT_EQ(Mgr().HiddenCount("UI/UI_Reuse"), 0u);
    EXPECT_NE(Mgr().GetUIByPath("UI/UI_Top"), nullptr);
}

TEST_F(UIMgrTest, CloseHandlerSeesTheScreenClosed) {
    ProbeScreen* screen = Open("UI/UI_Window");
    ProbeScreen* reopened = nullptr;
    screen->OnCloseCall = [&] {
        screen->Close(); // closing again from its own handler does not recurse
        // Works only if the closing screen has left the open list before its handler runs;
        // otherwise onlyOne would return the very screen about to be destroyed.
        reopened = Open("UI/UI_Window");
    };
    screen->Close();
    EXPECT_EQ(screen->closes, 1);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, screen); // a fresh screen, not the one being destroyed
    Frames(1);
    EXPECT_EQ(Mgr().GetUIByPath("UI/UI_Window"), reopened);
}

TEST_F(UIMgrTest, ScreenDestroyedByOtherMeansIsSkipped) {
    ProbeScreen* screen = Open("UI/UI_Window");
    // Read while the screen is alive; after the frame the pointer dangles and only the identifier
    // can be used.
    const std::int64_t id = screen->GUID;
    engine::Destroy(&screen->gameObject());
    EXPECT_EQ(Mgr().GetUIByPath("UI/UI_Window"), nullptr);
    Frames(1);
    Mgr().Close(id);
    ProbeScreen* fresh = Open("UI/UI_Window");
    ASSERT_NE(fresh, nullptr);
    // The destroyed screen and the fresh one: a dead entry is not returned in place of a new
    // screen.
    EXPECT_EQ(ProbeScreen::created, 2);
}

// ---- Button routing --------------------------------------------------------------------------

TEST_F(UIMgrTest, ButtonsRouteByNameIncludingInactiveOnesAndUnknownNamesAreLogged) {
    ProbeScreen* screen = Open("UI/UI_Window");
    GameObject* known = &screen->transform().Find("btn_Known")->gameObject();
    GameObject* hidden = &screen->transform().Find("btn_Hidden")->gameObject();
    GameObject* other = &screen->transform().Find("btn_Other")->gameObject();
    ASSERT_TRUE(known && hidden && other);

    EXPECT_TRUE(known->GetComponent<engine::Button>()->Press());
    hidden->SetActive(true); // inactive when the screen was created, wired all the same
    EXPECT_TRUE(hidden->GetComponent<engine::Button>()->Press());
    EXPECT_EQ(screen->clicks, (std::vector<std::string>{"btn_Known", "btn_Hidden"}));

    // Started after the two known buttons were pressed, so the single expected line can only come
    // from btn_Other.
    halvex_test::LogCapture log;
    other->GetComponent<engine::Button>()->Press();
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    // The whole text is compared, including the two blanks before the button name.
    EXPECT_EQ(lines[0].text, "没有这个按钮逻辑:  btn_Other");
}

// ---- Screen driver ---------------------------------------------------------------------------

TEST_F(UIMgrTest, DriverPressesOnTheTopMostScreenThatHasTheButton) {
    ProbeScreen* window = Open("UI/UI_Window");
    ProbeScreen* top = Open("UI/UI_Top");
    ScreenDriver driver(scene, Mgr());
    Frames(1);

    // Topmost screen first: UI_Top leads because of its layer, and the same order decides which
    // btn_Known is pressed.
    EXPECT_EQ(driver.OpenPaths(), (std::vector<std::string>{"UI/UI_Top", "UI/UI_Window"}));
    EXPECT_TRUE(driver.IsOpen("UI/UI_Window"));
    EXPECT_EQ(driver.ScreenWith("btn_Known"), top);
    EXPECT_TRUE(driver.Press("btn_Known"));
    EXPECT_EQ(top->clicks, (std::vector<std::string>{"btn_Known"}));
    EXPECT_TRUE(window->clicks.empty());

    // Only the window has btn_Other; the top screen's button does not cover it.
    halvex_test::LogCapture log;
    // Gives true although the screen only logs the name as unknown: the result says that the press
    // reached a button, not that the screen acted on it.
    EXPECT_TRUE(driver.Press("btn_Other"));
    EXPECT_EQ(driver.ScreenWith("btn_Other"), window);
    EXPECT_FALSE(driver.Press("btn_Hidden")); // inactive: no screen has it
    EXPECT_FALSE(driver.Press("btn_Nowhere"));

    top->Close();
    Frames(1);
    EXPECT_EQ(driver.OpenPaths(), (std::vector<std::string>{"UI/UI_Window"}));
    // With the top screen gone, the same name now reaches the window's button.
    EXPECT_TRUE(driver.Press("btn_Known"));
    EXPECT_EQ(window->clicks, (std::vector<std::string>{"btn_Known"}));
    auto open = driver.OpenScreens();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].path, "UI/UI_Window");
    EXPECT_TRUE(open[0].visible);
}

TEST_F(UIMgrTest, DriverTypesIntoFieldsAndSwipesScrollViews) {
    // The references "Nick/Label" and "List/Content" are paths from the screen root. The content
    // is 1800 wide in a list 600 wide, which leaves 1200 to scroll; with inertia off it does not
    // drift on after the swipe.
    WriteAsset("UI/UI_Form", Screen("UI_Form", Probe(200), R"(
        {"name":"Nick","rect":{"sizeDelta":[400,80],"anchoredPosition":[0,400]},
         "components":[{"type":"Image"},{"type":"InputField","fields":{"textComponent":"Nick/Label"}}],
         "children":[{"name":"Label","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                      "components":[{"type":"Text"}]}]},
        {"name":"List","rect":{"sizeDelta":[600,300],"anchoredPosition":[0,-200]},
         "components":[{"type":"Image"},{"type":"ScrollRect","fields":{"content":"List/Content","vertical":false,"inertia":false}}],
         "children":[{"name":"Content","rect":{"anchorMin":[0,0.5],"anchorMax":[0,0.5],"pivot":[0,0.5],"sizeDelta":[1800,300]}}]})"));
    ProbeScreen* form = Open("UI/UI_Form");
    ASSERT_NE(form, nullptr);
    ScreenDriver driver(scene, Mgr());
    Frames(1);

    // Mixes multi-byte characters, a blank and plain letters, so text handled byte by byte would
    // come out damaged.
    EXPECT_TRUE(driver.Type("Nick", "小明 Ming"));
    EXPECT_EQ(form->transform().Find("Nick")->gameObject().GetComponent<engine::InputField>()->text(),
              "小明 Ming");

    auto* content = static_cast<RectTransform*>(form->transform().Find("List/Content"));
    const float before = content->AnchoredPosition().x;
    EXPECT_TRUE(driver.Swipe("List", {-300, 0}));
    Frames(1);
    // Swiping left moves the content towards smaller x. The check asks for more than 50 of the 300
    // swiped, not for an exact distance.
    EXPECT_LT(content->AnchoredPosition().x, before - 50);
    EXPECT_FALSE(driver.Swipe("Nowhere", {-300, 0}));
}

// ---- Loading window --------------------------------------------------------------------------

class LoadWindowTest : public halvex_test::UiScene {};

TEST_F(LoadWindowTest, ShowsEachPictureInTurnAndPostsLoadOverAfterTheLast) {
    struct Case {
        double frame;
        int framesToEnd; // three pictures, 2 s each; a frame's overshoot is not carried over
    };
    // At 0.25 s a picture lasts 8 frames (2.0 s), so three end at frame 24. At 0.3 s six frames
    // give only 1.8 s, so each takes 7 and the end is frame 21; carrying the overshoot over would
    // end at frame 20.
    for (Case c : {Case{0.25, 24}, Case{0.3, 21}}) {
        SCOPED_TRACE(c.frame);
        GameObject* host = GameObject::Create("Load");
        auto* w = host->AddComponent<OrvelBasic::UI::LoadWindow>();
        std::vector<GameObject*> pictures;
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(GameObject::Create("Img" + std::to_string(i)));
            pictures.back()->SetActive(i == 0);
            w->Img_loads.emplace_back(pictures.back());
        }
        GameObject* game = GameObject::Create("Game");
        game->SetActive(false);
        w->Game = game;
        // The window destroys its own object at the end, so the loop checks this reference and not
        // the plain pointer.
        engine::Ref<GameObject> window(host);

        int posted = 0, postedAt = -1, gameOnAt = -1;
        std::vector<int> shown;
        EventHandler handler =
            EventManager::RegisterEvent(EventKey::LOADOVER, [&](EventMessageArgs*) { ++posted; });
        // Runs well past the expected end at 24 or 21, so a second posting would be counted and
        // fail the test.
        for (int frame = 1; frame <= 40; ++frame) {
            loop.Frame(c.frame);
            if (posted == 1 && postedAt < 0) {
                postedAt = frame;
            }
            if (game->activeSelf() && gameOnAt < 0) {
                gameOnAt = frame;
            }
            for (int i = 0; i < 3; ++i) {
                // Notes a picture only when it differs from the last one noted, which turns 40
                // frames into the sequence 0, 1, 2. Once the window is gone nothing more is noted.
                if (window && pictures[i]->activeSelf() && (shown.empty() || shown.back() != i)) {
                    shown.push_back(i);
                }
            }
        }
        // The handler refers to this round's local variables, so it has to be removed before they
        // go out of scope.
        EventManager::UnRegisterEvent(EventKey::LOADOVER, handler);
        EXPECT_EQ(posted, 1);
        EXPECT_EQ(postedAt, c.framesToEnd);
        // The game object is switched on when the first picture ends, at frame 8 or 7, and not
        // when loading is over.
        EXPECT_EQ(gameOnAt, c.framesToEnd / 3);
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
        EXPECT_FALSE(window);
        // The game object and the pictures are not children of the window and remain after it, so
        // they are removed here before the next round creates its own.
        engine::Destroy(game);
        for (auto* p : pictures) {
            engine::Destroy(p);
        }
        Frames(1);
    }
}

TEST_F(LoadWindowTest, VersionLabelNamesGameAndPlatform) {
    std::string v = OrvelBasic::UI::LoadWindow::VersionText();
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(v.rfind("V:", 0), 0u);
    EXPECT_TRUE(v.ends_with("_K:4_P:1")) << v;
    // Longer than the fixed parts together, so there must be some text between the prefix and the
    // suffix.
    EXPECT_GT(v.size(), std::string("V:_K:4_P:1").size());
}

} // namespace
