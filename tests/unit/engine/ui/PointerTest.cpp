/*
 * Checks how pointer events find their target and what they do there: clicks, presses, drags,
 * masks, blockers and canvas order. Most tests place buttons around the canvas centre, send
 * touches through Tap or Pointer at points converted by Screen, and compare the recorded names
 * with the expected order. MakeButton connects each button to the shared `clicks` list, while the
 * two probe components write handler calls to a log that the test owns. The last two tests go in
 * by other ways, through engine::Input and through UIDriver.
 */
#include "UITestKit.h"

#include "engine/ui/Button.h"
#include "engine/ui/EmptyRaycast.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::PointerEventData;
using engine::PointerPhase;
using engine::Vec2;

namespace {

/// Records the presses its object receives, as "name:event".
class Probe : public engine::Component,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IPointerClickHandler {
    ENGINE_COMPONENT(Probe)

public:
    Probe() = default;
    Probe(const Probe& other) = default;
    // The log is borrowed and must outlive the component. A probe made by the default constructor
    // has none and must not receive events, as Add writes through the pointer unchecked.
    explicit Probe(std::vector<std::string>* log) : m_log(log) {}

    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }

private:
    // Puts the object's name in front, so several probes can share one log and still be told
    // apart.
    void Add(const char* what) { m_log->push_back(name() + ":" + what); }
    std::vector<std::string>* m_log = nullptr;
};

/// A probe that only follows drags, like a paged list beside its scroll view.
class DragProbe : public engine::Component,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
    ENGINE_COMPONENT(DragProbe)

public:
    DragProbe() = default;
    DragProbe(const DragProbe& other) = default;
    // Takes the same kind of log as Probe. When both write to one vector, the order of events
    // across two objects can be checked.
    explicit DragProbe(std::vector<std::string>* log) : m_log(log) {}
    void OnBeginDrag(PointerEventData&) override { m_log->push_back("list:begin"); }
    void OnDrag(PointerEventData&) override { m_log->push_back("list:drag"); }
    void OnEndDrag(PointerEventData&) override { m_log->push_back("list:end"); }

private:
    std::vector<std::string>* m_log = nullptr;
};

class Pointers : public test::UIFixture {
protected:
    /// A 200 x 100 button at `position` whose clicks are logged as its name.
    engine::Button* MakeButton(engine::Transform& parent, const std::string& name, Vec2 position) {
        Box(parent, name, {200, 100}, position);
        // Finds the object that Box has just made by its name under this parent, so names should
        // be unique among siblings. Equal names under different parents are fine.
        auto* b = parent.Find(name)->gameObject().AddComponent<engine::Button>();
        // The name is captured by value, because the parameter is only a reference and the
        // listener runs long after this call.
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    engine::Button* MakeButton(const std::string& name, Vec2 position) {
        return MakeButton(canvas->transform(), name, position);
    }

    // Names of the clicked buttons, oldest first. Tests clear it between steps to look at one tap
    // alone.
    std::vector<std::string> clicks;
};

} // namespace

TEST_F(Pointers, TheTopMostTargetUnderThePointerGetsTheClick) {
    MakeButton("Below", {0, 0});
    MakeButton("Above", {50, 0}); // a later sibling draws on top
    Tap(Screen({30, 0}));
    // The first button spans x -100 to 100 and the second -50 to 150, so 30 lies in both and -90
    // only in the first.
    Tap(Screen({-90, 0})); // only the first one is there
    EXPECT_EQ(clicks, (std::vector<std::string>{"Above", "Below"}));

    // A nested canvas sorting higher wins even when it comes earlier in the hierarchy.
    auto& layer = Element("Layer", {0, 0});
    layer.SetAnchors({0, 0}, {1, 1});
    // Put first among its siblings, the layer would lose by hierarchy order, so winning the tap
    // can only come from its sorting order.
    layer.SetAsFirstSibling();
    auto* nested = layer.gameObject().AddComponent<engine::Canvas>();
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(100);
    // A nested canvas needs its own raycaster for its buttons to be found; without one, taps pass
    // it by.
    layer.gameObject().AddComponent<engine::GraphicRaycaster>();
    MakeButton(layer, "Popup", {40, 0});
    clicks.clear();
    Tap(Screen({30, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Popup"}));

    // So does a second root canvas with a higher order; a lower one stays behind.
    engine::Canvas* top = MakeCanvas("Top", {kW, kH}, 200);
    MakeButton(top->transform(), "TopButton", {30, 0});
    engine::Canvas* back = MakeCanvas("Back", {kW, kH}, -5);
    MakeButton(back->transform(), "BackButton", {30, 0});
    clicks.clear();
    Tap(Screen({30, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"TopButton"}));
    // The list runs from back to front, from the lowest sorting order to the highest.
    EXPECT_EQ(canvasSystem->SortedCanvases().front(), back);
    EXPECT_EQ(canvasSystem->SortedCanvases().back(), top);
}

TEST_F(Pointers, ElementsThatAreNotTargetsLetClicksThroughAndInvisibleOnesCatchThem) {
    MakeButton("Button", {0, 0});
    // A label over the button that is not a raycast target.
    Box(canvas->transform(), "Label", {200, 100}, {0, 0})->SetRaycastTarget(false);
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Button"}));

    // An invisible blocker over it catches the tap and draws nothing.
    auto& blocker = Element("Blocker", {kW, kH});
    auto* empty = blocker.gameObject().AddComponent<engine::EmptyRaycast>();
    EXPECT_TRUE(empty->GetMesh().empty());
    clicks.clear();
    Tap(Screen({0, 0}));
    EXPECT_TRUE(clicks.empty());
    // Shows that the blocker itself was hit. The empty click list alone could also mean that the
    // tap had found nothing.
    EXPECT_EQ(events->RaycastTop(Screen({0, 0})).gameObject, &blocker.gameObject());
    blocker.gameObject().SetActive(false);
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Button"}));
}

TEST_F(Pointers, ClicksGoToTheButtonAboveAChildAndNeedDownAndUpOnIt) {
    engine::Button* b = MakeButton("Button", {0, 0});
    // The text lies over the button's middle and is hit first, but it does not handle clicks, so
    // the event goes up to its parent.
    auto* label = Element(b->transform(), "Label", {180, 60}).gameObject().AddComponent<engine::Text>();
    label->SetText("OK");
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks.size(), 1u) << "the label is hit, the button above it clicks";
    // Down on the button, up elsewhere: no click.
    Pointer(PointerPhase::Began, Screen({0, 0}));
    // The button reaches only 50 units up from the centre, so a pointer at 300 is well off it.
    Pointer(PointerPhase::Moved, Screen({0, 300}));
    Pointer(PointerPhase::Ended, Screen({0, 300}));
    // Down elsewhere, up on the button: no click either.
    Pointer(PointerPhase::Began, Screen({0, 300}));
    Pointer(PointerPhase::Ended, Screen({0, 0}));
    // Cancelled by the system: no click.
    Pointer(PointerPhase::Began, Screen({0, 0}));
    Pointer(PointerPhase::Canceled, Screen({0, 0}));
    // One check for the three gestures above: the count still stands at the single click from the
    // first tap.
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Pointers, DisabledOrHiddenButtonsGetNoClick) {
    engine::Button* b = MakeButton("Button", {0, 0});
    b->SetInteractable(false);
    Tap(Screen({0, 0}));
    // Press called from code obeys the same rule as a tap and reports the refusal with false.
    EXPECT_FALSE(b->Press());
    b->SetInteractable(true);
    b->SetEnabled(false);
    Tap(Screen({0, 0}));
    b->SetEnabled(true);
    b->gameObject().SetActive(false);
    Tap(Screen({0, 0}));
    EXPECT_TRUE(clicks.empty());
    // Now interactable, enabled and active at once, the button answers the same tap, which shows
    // that the earlier taps failed for the state and not for the place.
    b->gameObject().SetActive(true);
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(Pointers, ACanvasWithoutRaycasterShowsButDoesNotCatch) {
    MakeButton("Below", {0, 0});
    auto& layer = Element("Overlay", {0, 0});
    layer.SetAnchors({0, 0}, {1, 1});
    auto* nested = layer.gameObject().AddComponent<engine::Canvas>();
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(10);
    // This button has the same place and a higher order than "Below", and would win the tap if its
    // canvas had a raycaster.
    MakeButton(layer, "Unreachable", {0, 0});
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Below"}));
}

TEST_F(Pointers, MasksLimitWhereTheirChildrenCanBeHit) {
    auto& view = Element("View", {200, 100});
    view.gameObject().AddComponent<engine::RectMask2D>();
    MakeButton(view, "Inside", {0, 0});
    MakeButton(view, "Outside", {0, 200}); // laid out above the mask's area
    // The mask spans y -50 to 50, while "Outside" spans 150 to 250. This tap hits its rectangle,
    // yet the mask rules it out.
    Tap(Screen({0, 200}));
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Inside"}));
}

TEST_F(Pointers, PressedStateIsShownWhileTheFingerIsOnTheButton) {
    engine::Button* b = MakeButton("Button", {0, 0});
    auto* image = b->gameObject().GetComponent<engine::Image>();
    engine::ColorBlock colors = b->colors();
    // Without a fade the tint changes at once, so it can be compared straight after each event
    // with no frames run in between.
    colors.fadeDuration = 0;
    b->SetColors(colors);
    Pointer(PointerPhase::Began, Screen({0, 0}));
    EXPECT_EQ(b->currentSelectionState(), engine::Selectable::SelectionState::Pressed);
    EXPECT_EQ(image->tintColor(), colors.pressedColor);
    Pointer(PointerPhase::Moved, Screen({0, 300})); // slides off: no longer pressed
    EXPECT_EQ(image->tintColor(), colors.normalColor);
    // The finger was never lifted, so returning to the button shows it as pressed again.
    Pointer(PointerPhase::Moved, Screen({0, 0}));
    EXPECT_EQ(image->tintColor(), colors.pressedColor);
    Pointer(PointerPhase::Ended, Screen({0, 0}));
    EXPECT_EQ(image->tintColor(), colors.normalColor);
    b->SetInteractable(false);
    EXPECT_EQ(image->tintColor(), colors.disabledColor);
}

TEST_F(Pointers, ADragThatStartsOnAButtonInAScrollViewScrollsInsteadOfClicking) {
    auto& view = Element("ScrollView", {400, 300});
    view.gameObject().AddComponent<engine::RectMask2D>();
    auto* scroll = view.gameObject().AddComponent<engine::ScrollRect>();
    std::vector<std::string> log;
    // The probe sits on the same object as the ScrollRect, and both must receive the drag.
    view.gameObject().AddComponent<DragProbe>(&log);
    auto& content = Element(view, "Content", {400, 1000});
    content.SetAnchors({0, 1}, {1, 1});
    // Anchors and pivot at the top edge make a position of 0 the unscrolled state. The content is
    // 1000 high in a view of 300, so there are 700 units to scroll.
    content.SetPivot({0.5f, 1});
    content.SetSizeDelta({0, 1000});
    content.SetAnchoredPosition({0, 0});
    scroll->SetContent(&content);
    scroll->SetHorizontal(false);
    // Without inertia the content stays where the drag leaves it, which makes the final position
    // exact.
    scroll->SetInertia(false);
    engine::Button* b = MakeButton(content, "Row", {0, -100});
    b->GetComponent<engine::Image>()->rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1}); // 100 below the top
    b->gameObject().AddComponent<Probe>(&log);
    // The row's place on the screen depends on all the anchors set above, so the layout is
    // refreshed before its centre is read.
    canvasSystem->Refresh();
    Vec2 row = engine::UIDriver::ScreenCenter(b->gameObject());

    Tap(row);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row"})) << "a tap on a row clicks it";
    EXPECT_EQ(log, (std::vector<std::string>{"Row:down", "Row:up", "Row:click"}));

    log.clear();
    Pointer(PointerPhase::Began, row);
    Pointer(PointerPhase::Moved, row + Vec2{0, 4}); // inside the drag threshold: still a press
    EXPECT_EQ(log, (std::vector<std::string>{"Row:down"}));
    // Sixty pixels pass the drag threshold. This one move starts the drag, releases the row
    // without a click and already counts as the first drag step.
    Pointer(PointerPhase::Moved, row + Vec2{0, 60});
    Pointer(PointerPhase::Moved, row + Vec2{0, 100});
    Pointer(PointerPhase::Ended, row + Vec2{0, 100});
    EXPECT_EQ(clicks.size(), 1u) << "the drag took the press away from the row";
    // The drag begins before the row gets its "up", each of the two long moves gives one "drag",
    // and there is no "Row:click".
    EXPECT_EQ(log, (std::vector<std::string>{"Row:down", "list:begin", "Row:up", "list:drag", "list:drag",
                                             "list:end"}));
    // The full 100 pixels count, including those moved before the threshold was passed.
    EXPECT_NEAR(content.AnchoredPosition().y, 100, 0.01f) << "the content followed the finger from its press";
    EXPECT_FALSE(b->IsPressed());
}

TEST_F(Pointers, AClickHandlerMayDestroyOrCoverItsButton) {
    engine::Button* b = MakeButton("Close", {0, 0});
    // This listener was added after the one from MakeButton, so "Close" is recorded before the
    // button goes inactive. The new button appears while the click is still being handled, and
    // must not receive that same click.
    b->onClick.AddListener([this, b] {
        b->gameObject().SetActive(false);
        MakeButton("Opened", {0, 0}); // a new screen where the button was
    });
    Tap(Screen({0, 0}));
    Tap(Screen({0, 0}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Close", "Opened"}));
    // The object stays until the end of the frame, so the press on the next line can still land on
    // it.
    engine::Destroy(&scene->Find("Opened")->transform().gameObject());
    Pointer(PointerPhase::Began, Screen({0, 0}));
    EXPECT_NO_FATAL_FAILURE(Frames(1)); // destroyed at the end of the frame, while pressed
    // The pressed object no longer exists when the finger lifts; the release must neither reach it
    // nor count as a click.
    Pointer(PointerPhase::Ended, Screen({0, 0}));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Pointers, EachFrameReadsTheInputsPointersOnce) {
    MakeButton("Button", {0, 200});
    engine::Input::SetScreenSize(static_cast<int>(kW), static_cast<int>(kH));
    engine::Input::BeginFrame();
    // Input takes window pixels with the origin at the top left.
    engine::Input::OnPointer(0, PointerPhase::Began, kW / 2, kH / 2 - 200);
    engine::Input::OnPointer(0, PointerPhase::Ended, kW / 2, kH / 2 - 200);
    Frames(1);              // the root canvas's update hands the frame's events to the event system
    events->ProcessFrame(); // again in the same frame: nothing twice
    EXPECT_TRUE(clicks.empty()) << "the release shows in the next frame";
    // Both events came within one frame, so the release was held back. Beginning the next input
    // frame lets it through, and only then is the click complete.
    engine::Input::BeginFrame();
    Frames(1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Button"}));
}

TEST_F(Pointers, TheDriverPressesTheTopMostButtonOfANameAndSaysWhenItIsCovered) {
    auto& hall = Element("Hall", {kW, kH});
    // The popup is the later sibling and so lies on top, which decides which of the two equally
    // named buttons an unrestricted Press finds.
    auto& popup = Element("Popup", {kW, kH});
    engine::Button* hallBack = MakeButton(hall, "btn_Back", {0, -200});
    engine::Button* popupBack = MakeButton(popup, "btn_Back", {0, 200});
    // MakeButton already records "btn_Back" for both, so these second listeners tell which screen
    // was meant. They run after the first, hence the pairs in the expected list.
    hallBack->onClick.AddListener([this] { clicks.push_back("hall"); });
    popupBack->onClick.AddListener([this] { clicks.push_back("popup"); });
    engine::UIDriver driver(*scene);
    EXPECT_TRUE(driver.Press("btn_Back"));
    // The second argument limits the search to the hall. Its button is 400 units below the
    // popup's, so nothing covers it yet.
    EXPECT_TRUE(driver.Press("btn_Back", &hall.gameObject()));
    EXPECT_EQ(clicks, (std::vector<std::string>{"btn_Back", "popup", "btn_Back", "hall"}));
    // A blocker over the hall: its button can no longer be pressed, as on a real screen.
    Element(popup, "Blocker", {kW, 200}, {0, -200}).gameObject().AddComponent<engine::EmptyRaycast>();
    // The blocker spans y -300 to -100 and the hall's button -250 to -150. The button is found but
    // covered, so Press returns false, just as it does below for a name that does not exist.
    EXPECT_FALSE(driver.Press("btn_Back", &hall.gameObject()));
    EXPECT_FALSE(driver.Press("btn_Missing"));
    EXPECT_EQ(driver.ActiveCanvases().size(), 1u);
    // The description lists objects by their path from the canvas, followed by their components in
    // brackets.
    EXPECT_NE(driver.Describe().find("Canvas/Popup/btn_Back [Image Button]"), std::string::npos)
        << driver.Describe();
}
