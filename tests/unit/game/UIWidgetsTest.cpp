/*
 * Tests the game's UI widgets against a small live scene: digit displays, a rolling counter, a
 * progress bar, a paged list, drag-axis and letter-spacing helpers, and a HUD element that tracks
 * a world object. WidgetTest builds a canvas and a digit font before each test, and PagedListTest
 * adds a three-page list on top of it. Tests act through the widgets' own calls, step time with
 * Frames, and then read back transforms, sprites, meshes or captured log text. Paging and the
 * plain spacing arithmetic are tested without a scene, through static functions fed with tables of
 * cases.
 */
#include "LogCapture.h"
#include "UiTestKit.h"
#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"
#include "game/ui/HUDMgr.h"
#include "game/ui/NumFont.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/ScrollViewControllr.h"
#include "game/ui/ScrollViewItem.h"
#include "game/ui/SizeToDragMode.h"
#include "game/ui/TextSpacing.h"
#include "game/ui/UINumGun.h"
#include "game/ui/UINumber.h"
#include "game/ui/UINumberX.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Vec2;
using OrvelBasic::UI::NumFont;
using OrvelBasic::UI::UINumber;
using OrvelBasic::UI::UINumberX;

namespace {

// Shared fixture. The raw pointers below refer to scene objects rebuilt in each SetUp, so they
// must not be kept from one test to the next.
class WidgetTest : public halvex_test::UiScene {
protected:
    // The order matters: Child falls back to the canvas when it gets no parent, so the canvas has
    // to exist before the font host is made, and the font before Number hands it out.
    void SetUp() override {
        UiScene::SetUp();
        canvas = &MakeCanvas();
        fontHost = &Child("Font");
        font = fontHost->AddComponent<NumFont>();
        // Digit d is a (d + 1) x 10 picture, so a slot's picture tells the digit it shows.
        for (int d = 0; d < 10; ++d) {
            auto sprite = engine::Sprite::Create(engine::Texture::Create(d + 1, 10));
            // The name is what Shown prints, so a slot's text comes from the sprite really
            // assigned to it and not from the number's stored value.
            sprite->name = std::to_string(d);
            font->SetSprite(std::to_string(d), sprite);
        }
    }

    GameObject& Child(const std::string& name, engine::Transform* parent = nullptr) {
        return RectTransform::CreateUIChild(parent ? *parent : canvas->transform(), name).gameObject();
    }

    /// The digits shown by slots, "-" for a slot switched off.
    static std::string Shown(const std::vector<engine::Ref<Image>>& slots) {
        // One character per slot in list order, so the result also pins the slot count. An active
        // slot without a picture gives "?", which matches no expected string and fails the
        // comparison visibly.
        std::string out;
        for (const auto& slot : slots) {
            if (!slot->gameObject().activeSelf()) {
                out += '-';
            } else {
                out += slot->sprite() ? slot->sprite()->name : "?";
            }
        }
        return out;
    }

    // Builds a fixed-slot number under the canvas. Slots are pushed from the leftmost digit to the
    // rightmost, the order in which Shown reads them. The component is configured before its first
    // SetValue, so that first draw already uses the font, alignment and zero setting.
    UINumber& Number(int slots, UINumber::AlignType align, bool showZero) {
        GameObject& host = Child("Number");
        auto* n = host.AddComponent<UINumber>();
        n->font = font;
        n->align = align;
        n->showZreo = showZero;
        for (int i = 0; i < slots; ++i) {
            n->numbers.emplace_back(
                Child("slot" + std::to_string(i), &host.transform()).AddComponent<Image>());
        }
        return *n;
    }

    GameObject* canvas = nullptr;
    GameObject* fontHost = nullptr;
    NumFont* font = nullptr;
};

// ---- Digit numbers ---------------------------------------------------------------------------

TEST_F(WidgetTest, NumberFillsFixedSlotsByAlignment) {
    struct Case {
        int slots;
        UINumber::AlignType align;
        bool showZero;
        std::int64_t value;
        const char* shown;
    };
    // Right alignment pads on the left, with zeros or switched-off slots. Left alignment switches
    // off the tail even when zeros are asked for, so 42 in four slots is "42--". A value too long
    // for its slots keeps its leading digits: 12345 in three slots shows "123" under either
    // alignment.
    const Case cases[] = {
        {4, UINumber::AlignType::rihgt, true, 7, "0007"},
        {4, UINumber::AlignType::rihgt, false, 7, "---7"},
        {4, UINumber::AlignType::rihgt, false, 1234, "1234"},
        {3, UINumber::AlignType::rihgt, false, 12345, "123"},
        {3, UINumber::AlignType::left, false, 12345, "123"},
        {4, UINumber::AlignType::left, true, 42, "42--"},
        {3, UINumber::AlignType::rihgt, false, -5, "--0"},
        {3, UINumber::AlignType::rihgt, false, 0, "--0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " -> " + c.shown);
        UINumber& n = Number(c.slots, c.align, c.showZero);
        n.SetValue(c.value);
        EXPECT_EQ(Shown(n.numbers), c.shown);
        // The stored value is independent of what fits or can be drawn: -5 is drawn as 0 and 12345
        // as 123, yet both are returned unchanged.
        EXPECT_EQ(n.Value(), c.value);
    }
}

TEST_F(WidgetTest, NumberRedrawsOnlyOnChange) {
    UINumber& n = Number(2, UINumber::AlignType::rihgt, false);
    n.SetValue(0); // the first assignment draws even 0
    EXPECT_EQ(Shown(n.numbers), "-0");
    // Switching the slot off from outside leaves a mark that a redraw would wipe out. Setting 0
    // again keeps the mark, which proves the repeated value was skipped; 12 then turns the slot
    // back on.
    n.numbers[1]->gameObject().SetActive(false);
    n.SetValue(0);
    EXPECT_EQ(Shown(n.numbers), "--");
    n.SetValue(12);
    EXPECT_EQ(Shown(n.numbers), "12");
}

TEST_F(WidgetTest, NumberXPlacesDigitsAroundItsOriginAndGrowsSlots) {
    struct Case {
        UINumberX::AlignType align;
        std::int64_t value;
        // Expected local x of each digit from left to right; its length is also the expected slot
        // count.
        std::vector<float> xs;
    };
    // With a space of 10, digit i of n sits at 10 x i for left, 10 x (i - (n - 1)) for right and
    // 10 x (i - (n - 1) / 2) for center. For 42 centered, n is 2, giving -5 and 5; for 123 aligned
    // right, n is 3, giving -20, -10 and 0.
    const Case cases[] = {
        {UINumberX::AlignType::center, 42, {-5, 5}},
        {UINumberX::AlignType::center, 123, {-10, 0, 10}},
        {UINumberX::AlignType::rihgt, 123, {-20, -10, 0}},
        {UINumberX::AlignType::left, 123, {0, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GameObject& host = Child("NumberX");
        // A layer set on the host before SetValue, so that slots created during SetValue can be
        // checked for having copied it.
        host.SetLayer(7);
        auto* n = host.AddComponent<UINumberX>();
        n->font = font;
        n->space = 10;
        n->align = c.align;
        Child("0", &host.transform()).AddComponent<Image>(); // one authored slot
        n->SetValue(c.value);
        // An assertion, not an expectation: the loop below indexes the slots by the expected count
        // and would run past the end of a shorter list.
        ASSERT_EQ(n->numbers.size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            Image& slot = *n->numbers[i];
            EXPECT_EQ(slot.transform().LocalPosition(), engine::Vec3(c.xs[i], 1, 1));
            EXPECT_EQ(slot.gameObject().name(), std::to_string(i));
            if (i > 0) {
                EXPECT_EQ(slot.gameObject().layer(), 7); // made slots take the number's layer
            }
            // Sized to the digit's own picture: digit d is d + 1 pixels wide.
            int digit = std::stoi(slot.sprite()->name);
            EXPECT_FLOAT_EQ(static_cast<RectTransform&>(slot.transform()).SizeDelta().x,
                            static_cast<float>(digit + 1));
        }
        EXPECT_EQ(Shown(n->numbers), std::to_string(c.value));
    }
}

TEST_F(WidgetTest, NumberXHidesSpareSlotsAndReplacesDestroyedOnes) {
    GameObject& host = Child("NumberX");
    auto* n = host.AddComponent<UINumberX>();
    n->font = font;
    n->space = 10;
    n->SetValue(987);
    // Going from three digits to one keeps the three slots and only switches off the two spare
    // ones.
    n->SetValue(5);
    EXPECT_EQ(Shown(n->numbers), "5--");
    engine::Destroy(&n->numbers[0]->gameObject());
    // Lets the destruction take effect before the next SetValue, which then has to cope with a
    // slot whose object is gone. The list is expected back at three entries, two showing 64 and
    // one spare.
    Frames(1);
    n->SetValue(64);
    EXPECT_EQ(Shown(n->numbers), "64-");
}

TEST_F(WidgetTest, NumFontAcceptsOnlyTheTenDigits) {
    EXPECT_EQ(font->NumSprite(-1), nullptr);
    EXPECT_EQ(font->NumSprite(10), nullptr);
    auto five = font->NumSprite(5);
    // Each key is paired with a null sprite, so a key wrongly taken for 5 would erase that digit's
    // picture. "55" and " 5" are the telling ones: reading only the first character, or skipping
    // the leading blank, would turn them into 5. The valid key "5" with null does clear the digit.
    for (const char* bad : {"55", "", "a", "-1", " 5"}) {
        font->SetSprite(bad, nullptr);
    }
    EXPECT_EQ(font->NumSprite(5), five);
    font->SetSprite("5", nullptr);
    EXPECT_EQ(font->NumSprite(5), nullptr);
}

TEST_F(WidgetTest, NumGunRollsOverGameTimeAndStops) {
    UINumber& n = Number(3, UINumber::AlignType::rihgt, false);
    auto* gun = Child("Gun").AddComponent<OrvelBasic::UI::UINumGun>();
    gun->num = &n;
    // Rolls from 0 to 100 in 2 seconds. SetData puts the start value on the number at once, but
    // the roll itself waits for GunDong.
    gun->SetData(0, 100, 2);
    EXPECT_EQ(n.Value(), 0);
    Frames(1, 0.25); // Start
    gun->GunDong();
    EXPECT_TRUE(gun->open);
    // Four frames of 0.25 s make 1 s, half of the 2-second roll, hence 50. The next four reach the
    // end, where the value is exactly 100 and the gun closes itself.
    Frames(4, 0.25);
    EXPECT_EQ(n.Value(), 50);
    Frames(4, 0.25);
    EXPECT_EQ(n.Value(), 100);
    EXPECT_FALSE(gun->open);
    // A value written from outside after the end; a gun still running would overwrite it during
    // the next two frames.
    n.SetValue(7);
    Frames(2, 0.25);
    EXPECT_EQ(n.Value(), 7); // stopped: no longer writes

    gun->SetData(10, 20); // -1: keeps the 2-second roll
    EXPECT_FLOAT_EQ(gun->time, 2);
    EXPECT_EQ(n.Value(), 10);
}

TEST_F(WidgetTest, ProgressAppliesTheSameValueOnce) {
    GameObject& host = Child("Bar");
    auto* bar = host.AddComponent<OrvelBasic::UI::ProgressBar>();
    auto* fill = Child("Fill", &host.transform()).AddComponent<Image>();
    fill->SetType(Image::Type::Filled);
    bar->_value = fill;
    // The initial -1 lies outside the range of a real progress, so a first SetProgress(0) still
    // differs from the stored value.
    EXPECT_FLOAT_EQ(bar->Progress(), -1);
    bar->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.5f);
    // Changes the picture behind the bar's back. Since the second SetProgress(0.5) leaves 0.2 in
    // place, the comparison is made against the bar's stored value and not against the picture.
    fill->SetFillAmount(0.2f);
    bar->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.2f);
    bar->SetText("50%"); // no caption: nothing
    auto* caption = Child("Num", &host.transform()).AddComponent<engine::Text>();
    bar->_num = caption;
    bar->SetText("50%");
    EXPECT_EQ(caption->text(), "50%");
}

// ---- Paged list ------------------------------------------------------------------------------

TEST(ScrollViewPagingTest, IndexUnderAPosition) {
    struct Case {
        // The direction of the swipe comes from comparing the two: x below dragStart means the
        // content moved left, toward higher pages.
        float x, dragStart;
        int count;
        int index;
    };
    // Origin 100 and page width 200 put page i at rest at x = -100 - 200 x i. The position in
    // pages is therefore (-x - 100) / 200: -350 gives 1.25. Moving left, the fraction must exceed
    // 0.16 to reach the next page, so 1.25 becomes 2; moving right it must exceed 0.83, so 1.25
    // becomes 1. The result is then held between 0 and count - 1.
    const Case cases[] = {
        {-350, -100, 5, 2},                  // leftward swipe: 25 % into the next page is past 16 %
        {-350, -500, 5, 1},                  // rightward swipe: it takes more than 83 %
        {-332, -100, 5, 1},                  // 16 % exactly does not move on
        {-336, -100, 5, 2},                  // 18 %
        {-466, -700, 5, 1},                  // rightward, 83 % does not move on
        {-468, -700, 5, 2},                  // rightward, 84 %
        {-100, -100, 5, 0},                  // page 0 at rest
        {-900, -100, 5, 4},                  // page 4 at rest
        {-3000, -100, 5, 4},                 // beyond the last page
        {-1150, -100, 5, 4}, {300, 0, 5, 0}, // pulled before the first page
        {-50, 100, 5, 0},                    // before the first page, moving left
        {-350, -100, 0, 0},                  // no pages
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " from " + std::to_string(c.dragStart));
        EXPECT_EQ(ScrollViewPaging::IndexAt(c.x, c.dragStart, 100, 200, c.count), c.index);
    }
    // A zero width would be the divisor of the page position, so it has to be answered with page 0
    // before any division.
    EXPECT_EQ(ScrollViewPaging::IndexAt(-350, -100, 0, 0, 5), 0); // no width
}

/// A page that records what its list told it.
class PageProbe : public ScrollViewItem<int> {
    ENGINE_COMPONENT(PageProbe)

public:
    PageProbe() = default;
    // Passes on the base part only, so a copied probe starts with an empty record and its calls
    // describe that page alone.
    PageProbe(const PageProbe& o) : ScrollViewItem<int>(o) {}

    std::vector<std::string> calls;
    void UpdataThisRenderItem(const int& data) override {
        m_data = data;
        calls.push_back("data" + std::to_string(data));
    }
    void UpdataItemIndex(std::int32_t i) override { calls.push_back("at" + std::to_string(i)); }
    // The two selection hooks only record. The tests also read isSelected, so that flag has to be
    // maintained outside these overrides.
    void SelectedThisItem() override { calls.push_back("selected"); }
    void UnSelectedThisItem() override { calls.push_back("unselected"); }
};

// A concrete list of int records, since the template itself cannot be added to an object as a
// component.
class PagedList : public ScrollViewControllr<int> {
    ENGINE_COMPONENT(PagedList)

public:
    PagedList() = default;
    PagedList(const PagedList& o) : ScrollViewControllr<int>(o) {}
};

// Adds a view of 200 x 300 holding three pages with the records 10, 20 and 30. Page i is at rest
// when the content's anchored x is -100 - 200 x i.
class PagedListTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Has to come before SetScrollViewItems: the page asset names its component by type, and
        // that name must be known when the pages are made from it.
        engine::ComponentRegistry::Register<PageProbe>();
        WriteAsset("UI/Page",
                   R"({"name":"Page","rect":{"sizeDelta":[200,300]},"components":[{"type":"PageProbe"}]})");
        GameObject& view = Child("List");
        static_cast<RectTransform&>(view.transform()).SetSizeDelta({200, 300});
        scroll = view.AddComponent<engine::ScrollRect>();
        content = &RectTransform::CreateUIChild(view.transform(), "Content");
        // The pivot on the left edge makes the content grow to the right, so its x does not shift
        // with the number of pages.
        content->SetPivot({0, 0.5f});
        scroll->SetContent(content);
        scroll->SetVertical(false);
        // With a restricted movement type the scroll rect would pull the content back by itself
        // and disturb the positions the tests set by hand.
        scroll->SetMovementType(engine::ScrollRect::MovementType::Unrestricted);
        list = view.AddComponent<PagedList>();
        list->m_ScrollRect = scroll;
        // Tests that wait for a move run ten frames of 0.1 s, twice this time, so the content has
        // come to rest when they look.
        list->m_durtingTime = 0.5f;
        list->m_itemRendererTemplate.path = "UI/Page";
        list->SetScrollViewItems({10, 20, 30});
    }
    // The cast holds because the page asset carries a PageProbe. The index is not checked and must
    // be below the current number of records.
    PageProbe& Page(int i) {
        return static_cast<PageProbe&>(*list->scrollViewItems[static_cast<std::size_t>(i)]);
    }

    engine::ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    PagedList* list = nullptr;
};

TEST_F(PagedListTest, MakesOnePagePerRecordInARow) {
    EXPECT_FLOAT_EQ(list->m_pageWidth, 200);
    EXPECT_FLOAT_EQ(list->m_orginX, 100);
    ASSERT_EQ(list->scrollViewItems.size(), 3u);
    // Three pages of 200.
    EXPECT_FLOAT_EQ(content->rect().w, 600);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Page(i).index, i);
        EXPECT_EQ(Page(i).m_data, 10 * (i + 1));
        // Building a page sends its data and nothing else: no index message and no selection until
        // the list is moved.
        EXPECT_EQ(Page(i).calls, (std::vector<std::string>{"data" + std::to_string(10 * (i + 1))}));
        EXPECT_FLOAT_EQ(Page(i).transform().LocalPosition().x, 100.0f + 200.0f * static_cast<float>(i));
    }
    // Again: the old pages go.
    engine::Ref<PageProbe> old(&Page(0));
    list->SetScrollViewItems({1, 2});
    // Removal of the old pages is complete after a frame; the emptied reference and the child
    // count of 2 show that they are gone and not merely hidden.
    Frames(1);
    EXPECT_FALSE(old);
    EXPECT_EQ(content->transform().ChildCount(), 2);
}

TEST_F(PagedListTest, ReleasedSwipeSnapsToThePageUnderTheContent) {
    engine::PointerEventData event;
    content->SetAnchoredPosition({-100, 0});
    list->OnBeginDrag(event);
    // The drag start is remembered here, because the release later needs it to tell the swipe's
    // direction.
    EXPECT_FLOAT_EQ(list->currPostion, -100);
    content->SetAnchoredPosition({-350, 0}); // dragged left, 25 % into page 2
    list->OnDrag(event);
    // The message goes to page 1 but carries 2, the page now under the content, so the number is
    // not the receiver's own index.
    EXPECT_EQ(Page(1).calls.back(), "at2");
    list->OnEndDrag(event);
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -500);
    EXPECT_TRUE(Page(2).isSelected);
    EXPECT_EQ(Page(2).calls.back(), "selected");

    // Back toward page 1 by 10 %: still more than 83 % into page 2, which keeps it.
    list->OnBeginDrag(event);
    // From -500 to -480 is a rightward swipe at (480 - 100) / 200 = 1.9 pages; 0.9 is above 0.83,
    // so page 2 stays. At -460 below it is 1.8, which falls short and gives page 1, at rest at
    // -300.
    content->SetAnchoredPosition({-480, 0});
    list->OnEndDrag(event);
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -500);
    EXPECT_TRUE(Page(2).isSelected);
    // Back by 20 %: page 1.
    list->OnBeginDrag(event);
    content->SetAnchoredPosition({-460, 0});
    list->OnEndDrag(event);
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -300);
    EXPECT_TRUE(Page(1).isSelected);
    EXPECT_FALSE(Page(2).isSelected);
    EXPECT_EQ(Page(2).calls.back(), "unselected");
}

// Unlike a released swipe, a scroll by call leaves earlier pages selected, so after going to 2 and
// then 0 both report isSelected. An index with no page, here 7 of 3, must not reach any page's
// selection hook.
TEST_F(PagedListTest, ScrollToItemMovesAndSelectsWithoutUnselecting) {
    list->ScrollToItem(2);
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -500);
    EXPECT_TRUE(Page(2).isSelected);
    list->ScrollToItem(0);
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -100);
    EXPECT_TRUE(Page(0).isSelected);
    EXPECT_TRUE(Page(2).isSelected);
    list->ScrollToItem(7); // moves, selects nothing
    EXPECT_EQ(Page(0).calls.back(), "selected");
}

TEST_F(PagedListTest, PointerSwipeSnapsToTheNextPage) {
    list->gameObject().AddComponent<Image>(); // the view takes the pointer
    // Inertia would keep the content gliding after the release and work against the snap.
    scroll->SetInertia(false);
    // Selects page 0 first, so that the final check on it shows a real unselect and not just the
    // initial state.
    list->ScrollToItem(0);
    Frames(10, 0.1);
    engine::UIDriver driver(scene);
    // The same snap driven by real pointer input: 150 pixels left of -100 is about three quarters
    // of a page, well past the 16 % needed for page 1.
    ASSERT_TRUE(driver.Swipe("List", {-150, 0}));
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -300);
    EXPECT_TRUE(Page(1).isSelected);
    EXPECT_FALSE(Page(0).isSelected);
}

// ---- Layout helpers --------------------------------------------------------------------------

TEST_F(WidgetTest, ContentDragsOnlyAlongAxesWhereItIsLarger) {
    struct Case {
        Vec2 size;
        bool horizontal, vertical;
    };
    // The view is 300 x 200. The last case has exactly that size and must stay fixed on both axes,
    // so the comparison is strictly greater.
    for (Case c :
         {Case{{100, 100}, false, false}, Case{{500, 100}, true, false}, Case{{100, 500}, false, true},
          Case{{500, 500}, true, true}, Case{{300, 200}, false, false}}) {
        SCOPED_TRACE(std::to_string(c.size.x) + "x" + std::to_string(c.size.y));
        GameObject& view = Child("View");
        static_cast<RectTransform&>(view.transform()).SetSizeDelta({300, 200});
        auto* scroll = view.AddComponent<engine::ScrollRect>();
        auto& contentRect = RectTransform::CreateUIChild(view.transform(), "Content");
        // Starts smaller than the view, so both axes must be off before any frame runs. The later
        // resize then has to be picked up within a single frame.
        contentRect.SetSizeDelta({50, 50});
        contentRect.gameObject().AddComponent<SizeToDragMode>(); // finds the scroll view above
        EXPECT_FALSE(scroll->horizontal());
        EXPECT_FALSE(scroll->vertical());
        contentRect.SetSizeDelta(c.size);
        Frames(1);
        EXPECT_EQ(scroll->horizontal(), c.horizontal);
        EXPECT_EQ(scroll->vertical(), c.vertical);
    }
}

TEST_F(WidgetTest, SizeToDragModeWithoutScrollViewLogsOnItsChannel) {
    // The channel must be on before Apply, or nothing would be captured. It is switched off again
    // before the checks, so a failing check cannot leave it on for later tests.
    XDebug::SetLogActive(LogHelper::SYS);
    halvex_test::LogCapture log;
    Child("Loose").AddComponent<SizeToDragMode>()->Apply();
    XDebug::SetLogActive(LogHelper::NOLOG);
    auto texts = log.TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Only the end is compared because the text may carry a prefix in front of the message.
    EXPECT_TRUE(texts[0].ends_with(" scrollRect is null")) << texts[0];
}

// ---- Letter spacing --------------------------------------------------------------------------

/// Six vertices at x = 0 per character of `text` (line feeds included), as a text mesh has them.
std::vector<engine::UIVertex> Stream(std::size_t characters) {
    return std::vector<engine::UIVertex>(characters * 6);
}

/// The x offset of each character's first vertex.
std::vector<float> Offsets(const std::vector<engine::UIVertex>& v) {
    // Since Stream starts every vertex at x = 0, the position after Apply is the offset itself.
    // The vertex count must be a multiple of six, or the inner loop would read past the end.
    std::vector<float> out;
    for (std::size_t i = 0; i < v.size(); i += 6) {
        for (std::size_t k = 1; k < 6; ++k) {
            EXPECT_EQ(v[i + k].position.x, v[i].position.x) << "a character's vertices move together";
        }
        out.push_back(v[i].position.x);
    }
    return out;
}

TEST(TextSpacingTest, SpreadsEachLineByItsAlignment) {
    struct Case {
        const char* text;
        engine::TextAnchor anchor;
        std::vector<float> offsets; // per character, line feeds included, spacing 2
    };
    // A line feed has vertices and takes a place in the offsets, but does not count toward the
    // width of a right-aligned line. In "ab\ncd" the letter b is last and stays at 0, a moves to
    // -2, and the line feed after b lands at 2; the count then starts again for "cd".
    const Case cases[] = {
        // Left: the n-th character of every line moves by n x spacing.
        {"abc\ndef\nghi", engine::TextAnchor::UpperLeft, {0, 2, 4, 6, 0, 2, 4, 6, 0, 2, 4}},
        {"abc", engine::TextAnchor::LowerLeft, {0, 2, 4}},
        // Right: the last character of a line stays, the others move left.
        {"abc", engine::TextAnchor::MiddleRight, {-4, -2, 0}},
        // Every line but the last ends with its line feed, which stands last in the line.
        {"ab\ncd", engine::TextAnchor::UpperRight, {-2, 0, 2, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text(c.text);
        auto v = Stream(text.size());
        TextSpacing::Apply(v, text, c.anchor, 2);
        EXPECT_EQ(Offsets(v), c.offsets);
    }
    EXPECT_EQ(TextSpacing::AlignmentOf(engine::TextAnchor::LowerCenter), HorizontalAligmentType::Center);
    // A stream cut short (truncated lines) is spread as far as it goes.
    auto cut = Stream(5);
    TextSpacing::Apply(cut, "abc\ndef\nghi", engine::TextAnchor::UpperLeft, 1);
    EXPECT_EQ(Offsets(cut), (std::vector<float>{0, 1, 2, 3, 0}));
    // Characters, not bytes: "你好" is two characters.
    auto wide = Stream(2);
    TextSpacing::Apply(wide, "你好", engine::TextAnchor::UpperLeft, 3);
    EXPECT_EQ(Offsets(wide), (std::vector<float>{0, 3}));
}

TEST_F(WidgetTest, TextSpacingMovesTheThirdCharacterOfEveryLineOfARealText) {
    GameObject& host = Child("Label");
    static_cast<RectTransform&>(host.transform()).SetSizeDelta({600, 300});
    auto* text = host.AddComponent<engine::Text>();
    // Overflow in both directions keeps the text from being wrapped or cut, so the mesh has six
    // vertices for each of the seven characters.
    text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    text->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
    text->SetText("abc\nabc");
    // A copy, because the mesh is built again below and the unspaced positions are needed for
    // comparison.
    std::vector<engine::UIVertex> plain = text->GetMesh();
    auto* spacing = host.AddComponent<TextSpacing>();
    spacing->_textSpacing = 5;
    // The spacing was set directly on the field, so the text has to be told to rebuild its mesh
    // before it is read.
    text->SetVerticesDirty();
    const std::vector<engine::UIVertex>& spaced = text->GetMesh();
    ASSERT_EQ(spaced.size(), plain.size());
    ASSERT_EQ(plain.size(), 7u * 6u);
    // Characters 2 and 6 are the two letters c, at vertices 12 to 17 and 36 to 41; the first and
    // last vertex of each are checked. Both stand third in their line, so they move by 2 x 5 = 10.
    for (std::size_t v : {12u, 17u, 36u, 41u}) { // third characters of both lines
        EXPECT_FLOAT_EQ(spaced[v].position.x - plain[v].position.x, 10) << v;
    }
    EXPECT_FLOAT_EQ(spaced[0].position.x, plain[0].position.x);
}

TEST_F(WidgetTest, TextSpacingWithoutTextLogs) {
    GameObject& host = Child("Picture");
    host.AddComponent<Image>();
    auto* spacing = host.AddComponent<TextSpacing>();
    halvex_test::LogCapture log;
    auto v = Stream(2);
    // Without a Text there is nothing to tell lines apart by, so the call logs once and leaves the
    // vertices where they were.
    spacing->ModifyMesh(v);
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"Missing Text component"}));
    EXPECT_EQ(Offsets(v), (std::vector<float>{0, 0}));
}

} // namespace

namespace {

TEST_F(WidgetTest, HudElementFollowsItsWorldObjectAtItsOwnDepth) {
    // Both cameras get the same setup and stay at the same default place, so a point seen by one
    // maps to the same x and y in the other. That lets the test compare the label's position with
    // the target's directly.
    auto camera = [&](const char* name) {
        GameObject* g = GameObject::Create(name);
        auto* c = g->AddComponent<engine::Camera>();
        c->SetOrthographic(true);
        return c;
    };
    engine::Camera* world = camera("World");
    engine::Camera* hud = camera("Hud");
    GameObject* target = GameObject::Create("Car");
    GameObject* label = GameObject::Create("Label");
    label->transform().SetPosition({0, 0, 10});
    auto* hudMgr = OrvelBasic::UI::HUDMgr::Instance();
    ASSERT_NE(hudMgr, nullptr);
    hudMgr->Add("car", world, &target->transform(), hud, &label->transform());
    // The two transforms are swapped on purpose: had this call replaced the entry, the target
    // would follow the label and the checks below would fail.
    hudMgr->Add("car", world, &label->transform(), hud, &target->transform()); // key taken: ignored

    target->transform().SetPosition({1.5f, -2, 3});
    Frames(1);
    engine::Vec3 p = label->transform().Position();
    EXPECT_NEAR(p.x, 1.5f, 1e-3f);
    EXPECT_NEAR(p.y, -2, 1e-3f);
    // Only x and y come from the target; the label keeps its own depth of 10 although the target
    // is at 3.
    EXPECT_NEAR(p.z, 10, 1e-3f);

    GameObject* other = GameObject::Create("Other");
    other->transform().SetPosition({-1, 1, 0});
    // Retargets the existing entry by key; the cameras and the label stay as they were added.
    hudMgr->SetTarget("car", &other->transform());
    Frames(1);
    EXPECT_NEAR(label->transform().Position().x, -1, 1e-3f);

    engine::Destroy(other); // a gone target: the element stays where it is
    Frames(2);
    EXPECT_NEAR(label->transform().Position().x, -1, 1e-3f);
    // Also drops the entry from the shared instance, which would otherwise still hold transforms
    // of this test's scene.
    hudMgr->Remove("car");
    EXPECT_TRUE(hudMgr->itemDic.empty());
}

} // namespace
