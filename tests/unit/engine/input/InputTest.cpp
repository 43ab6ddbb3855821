/*
 * Checks the static Input state that turns raw pointer, key and text events into per-frame
 * answers. BeginFrame opens a frame, the On... calls feed it, and the getters then report touches,
 * down and up flags, pointer events and typed text. Events arrive in window coordinates with y
 * down and are read back with y up. A change that cannot be shown in the current frame, such as a
 * release right after its press, waits for the next BeginFrame, so the order of calls matters
 * throughout. The state is shared by the whole process, so the fixture resets it around each test.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using engine::Input;
using engine::Key;
using engine::PointerPhase;
using engine::Vec2;

namespace {

// Width and height differ, so swapped axes would show up. With this height a window y of 30 reads
// as 800 - 30 = 770.
constexpr int kW = 400;
constexpr int kH = 800;

class InputTest : public ::testing::Test {
protected:
    // The size is set after Reset and before any event, since positions and the space bar's touch
    // depend on it. BeginFrame then gives each test an open, empty frame.
    void SetUp() override {
        Input::Reset();
        Input::SetScreenSize(kW, kH);
        Input::BeginFrame();
    }
    void TearDown() override { Input::Reset(); }

    // Ids in list order, so a comparison checks both which touches exist and their order.
    static std::vector<int> FingerIds() {
        std::vector<int> ids;
        for (int i = 0; i < Input::touchCount(); ++i) {
            ids.push_back(Input::GetTouch(i).fingerId);
        }
        return ids;
    }
};

TEST_F(InputTest, FingersMouseAndSpaceBarEachCountAsATouch) {
    Input::OnPointer(0, PointerPhase::Began, 10, 20);
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Began, 30, 40);
    Input::OnKey(Key::Space, true);
    Input::OnPointer(3, PointerPhase::Began, 50, 60);

    EXPECT_EQ(Input::touchCount(), 4);
    // Touches are listed in the order they were pressed, whatever their source, so finger 3 comes
    // after the mouse and the space bar.
    EXPECT_EQ(FingerIds(), (std::vector<int>{0, engine::kMousePointerId, engine::kSpaceTouchId, 3}));
    EXPECT_TRUE(Input::anyTouch());
    EXPECT_TRUE(Input::anyTouchBegan());
    EXPECT_EQ(Input::GetTouch(2).position, (Vec2{kW / 2.0f, kH / 2.0f})); // the space bar: screen centre
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));

    // Releasing each source leaves the others counted.
    Input::BeginFrame();
    Input::OnKey(Key::Space, false);
    Input::OnPointer(0, PointerPhase::Ended, 10, 20);
    EXPECT_EQ(Input::touchCount(), 4); // an ending touch is still listed in its frame
    EXPECT_TRUE(Input::anyTouchEnded());
    Input::BeginFrame();
    EXPECT_EQ(FingerIds(), (std::vector<int>{engine::kMousePointerId, 3}));
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Ended, 30, 40);
    Input::OnPointer(3, PointerPhase::Canceled, 50, 60);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::anyTouch());
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0); // out of range: a default touch
}

// One pointer over frames: (events of the frame) -> its phase, or none when gone.
TEST_F(InputTest, PhasesFollowTheFrames) {
    // count is the number of touches expected after the events. Where it is 0, phase and delta are
    // only placeholders and are not compared.
    struct Frame {
        std::vector<std::pair<PointerPhase, Vec2>> events;
        int count;
        PointerPhase phase;
        Vec2 delta; // screen pixels, y up
    };
    // Moves within a frame add up: (100,100) to (120,80) gives a delta of (20,20), because 20
    // pixels up the window count as positive y. A move to the same spot leaves the touch
    // stationary, and a release can carry a last movement, here (5,0).
    const std::vector<Frame> frames = {
        {{{PointerPhase::Began, {100, 100}}}, 1, PointerPhase::Began, {}},
        {{}, 1, PointerPhase::Stationary, {}},
        {{{PointerPhase::Moved, {110, 90}}, {PointerPhase::Moved, {120, 80}}},
         1,
         PointerPhase::Moved,
         {20, 20}},
        {{}, 1, PointerPhase::Stationary, {}},
        {{{PointerPhase::Moved, {120, 80}}}, 1, PointerPhase::Stationary, {}}, // no actual movement
        {{{PointerPhase::Ended, {125, 80}}}, 1, PointerPhase::Ended, {5, 0}},
        {{}, 0, PointerPhase::Began, {}},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        Input::BeginFrame();
        for (auto [phase, pos] : frames[f].events) {
            Input::OnPointer(7, phase, pos.x, pos.y);
        }
        ASSERT_EQ(Input::touchCount(), frames[f].count);
        // With no touch left, GetTouch(0) would return a default touch, so there is nothing to
        // compare.
        if (frames[f].count) {
            EXPECT_EQ(Input::GetTouch(0).phase, frames[f].phase);
            EXPECT_EQ(Input::GetTouch(0).deltaPosition, frames[f].delta);
        }
    }
}

TEST_F(InputTest, DownAndUpFlagsHoldOnlyInTheirFrame) {
    Input::OnKey(Key::Escape, true);
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Began, 1, 1);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    EXPECT_FALSE(Input::GetKeyUp(Key::Escape));

    // A new frame clears the down flags but not the held state, so the key and the button still
    // read as pressed.
    Input::BeginFrame();
    Input::OnKey(Key::Escape, true); // auto-repeat: no second press
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));

    Input::BeginFrame();
    Input::OnKey(Key::Escape, false);
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Ended, 1, 1);
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    Input::OnKey(Key::Escape, false); // up while not held: nothing
    EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
}

// A press and release inside one frame must not vanish: it shows as down, then up next frame.
TEST_F(InputTest, PressAndReleaseInOneFrameSpreadOverTwoFrames) {
    Input::OnPointer(0, PointerPhase::Began, 5, 5);
    Input::OnPointer(0, PointerPhase::Ended, 6, 6);
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Began, 5, 5);
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Ended, 5, 5);
    Input::OnKey(Key::Space, true);
    Input::OnKey(Key::Space, false);

    // The releases are held back: in this frame all three sources look freshly pressed, and no up
    // flag is set yet.
    EXPECT_EQ(Input::touchCount(), 3);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetKey(Key::Space));
    EXPECT_FALSE(Input::GetKeyUp(Key::Space));

    // The held-back releases take effect here without any new event.
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Input::GetTouch(i).phase, PointerPhase::Ended);
    }
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{6, kH - 6.0f})); // the release's own position
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::GetKey(Key::Space));

    // The ended touches were listed for one frame and are now dropped.
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, PressAgainInTheFrameOfReleaseShowsNextFrame) {
    Input::OnPointer(2, PointerPhase::Began, 5, 5);
    Input::OnKey(Key::Enter, true);
    Input::BeginFrame();
    Input::OnPointer(2, PointerPhase::Ended, 5, 5);
    Input::OnPointer(2, PointerPhase::Began, 50, 50);
    Input::OnKey(Key::Enter, false);
    Input::OnKey(Key::Enter, true);
    // The mirror case of a quick tap: the release shows now and the new press waits, so a reader
    // polling once a frame sees both.
    EXPECT_EQ(Input::GetTouch(0).phase, PointerPhase::Ended);
    EXPECT_TRUE(Input::GetKeyUp(Key::Enter));
    EXPECT_FALSE(Input::GetKeyDown(Key::Enter));

    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, PointerPhase::Began);
    // The waiting press keeps its own position, (50,50) in the window and so (50,750) on the
    // screen.
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{50, kH - 50.0f}));
    EXPECT_TRUE(Input::GetKeyDown(Key::Enter));
    EXPECT_TRUE(Input::GetKey(Key::Enter));
}

TEST_F(InputTest, WindowCoordinatesFlipToBottomLeftAndScaleToTheResolution) {
    Input::OnPointer(0, PointerPhase::Began, 10, 30);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{10, 770}));
    Input::BeginFrame();
    Input::OnPointer(0, PointerPhase::Moved, 15, 20); // up the window = up the screen
    // From (10,30) to (15,20) in the window: 5 to the right, and 30 - 20 = 10 upwards.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{5, 10}));
    EXPECT_EQ(Input::mousePosition().x, 0.0f); // fingers do not move the mouse

    // A drawing resolution of half the window's size halves every position.
    Input::SetScreenResolution(kW / 2, kH / 2);
    EXPECT_EQ(Input::screenWidth(), kW / 2);
    // The touch already down follows the new resolution with no new event: 15 / 2 = 7.5 and (800 -
    // 20) / 2 = 390. Its delta is halved in the same way.
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{7.5f, 390}));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{2.5f, 5}));
    Input::OnKey(Key::Space, true);
    EXPECT_EQ(Input::GetTouch(1).position, (Vec2{kW / 4.0f, kH / 4.0f}));
    // A resolution of zero goes back to the window's own size.
    Input::SetScreenResolution(0, 0);
    EXPECT_EQ(Input::screenHeight(), kH);

    Input::OnPointer(engine::kMousePointerId, PointerPhase::Moved, 100, 0); // hover at the top edge
    EXPECT_EQ(Input::mousePosition(), (engine::Vec3{100, kH, 0}));
}

TEST_F(InputTest, PointerEventsListTheFrameForTheCanvas) {
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Moved, 1, 799); // hover
    Input::OnPointer(engine::kMousePointerId, PointerPhase::Began, 2, 798);
    Input::OnPointer(4, PointerPhase::Began, 3, 797);
    Input::OnKey(Key::Space, true); // drives the car, never clicks the UI
    Input::OnPointer(4, PointerPhase::Moved, 4, 796);

    // Unlike touches, which merge a frame's moves, this list keeps each pointer event in order of
    // arrival. Five calls give four entries because the space bar adds none.
    auto events = Input::pointerEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].phase, PointerPhase::Moved);
    // pressed tells whether the pointer is down after the event, so it is false for a hover and
    // for a release.
    EXPECT_FALSE(events[0].pressed);
    EXPECT_EQ(events[0].position, (Vec2{1, 1}));
    EXPECT_EQ(events[1].pointerId, engine::kMousePointerId);
    EXPECT_EQ(events[1].phase, PointerPhase::Began);
    EXPECT_TRUE(events[1].pressed);
    EXPECT_EQ(events[2].pointerId, 4);
    EXPECT_EQ(events[3].phase, PointerPhase::Moved);
    EXPECT_EQ(events[3].position, (Vec2{4, 4}));

    Input::BeginFrame();
    EXPECT_TRUE(Input::pointerEvents().empty());
    Input::OnPointer(4, PointerPhase::Ended, 4, 796);
    ASSERT_EQ(Input::pointerEvents().size(), 1u);
    EXPECT_EQ(Input::pointerEvents()[0].phase, PointerPhase::Ended);
    EXPECT_FALSE(Input::pointerEvents()[0].pressed);
}

TEST_F(InputTest, TextIsKeptForOneFrameAndBounded) {
    Input::OnText("ab");
    Input::OnText("\xE4\xB8\xAD"); // 中
    EXPECT_EQ(Input::inputString(), "ab\xE4\xB8\xAD");
    Input::BeginFrame();
    EXPECT_EQ(Input::inputString(), "");

    // A flood is cut at 4096 bytes, on a character boundary.
    Input::OnText(std::string(4095, 'x'));
    // The character needs 3 bytes and only 1 is left, so it is dropped whole. The one-byte "y"
    // that follows still fits and fills the buffer to 4096; "z" is then refused.
    Input::OnText("\xE4\xB8\xAD");
    EXPECT_EQ(Input::inputString(), std::string(4095, 'x'));
    Input::OnText("y");
    EXPECT_EQ(Input::inputString().size(), 4096u);
    Input::OnText("z");
    EXPECT_EQ(Input::inputString().size(), 4096u);
}

TEST_F(InputTest, BadEventsAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // None of the calls up to the first check may leave a trace: coordinates that are not finite,
    // ids outside the accepted ones, a release or move of a finger that is not down, and a key
    // value out of range.
    Input::OnPointer(0, PointerPhase::Began, nan, 1);
    Input::OnPointer(1, PointerPhase::Began, 1, inf);
    Input::OnPointer(engine::kMaxFingerId + 1, PointerPhase::Began, 1, 1);
    Input::OnPointer(engine::kSpaceTouchId, PointerPhase::Began, 1, 1); // reserved for the space bar
    Input::OnPointer(-7, PointerPhase::Began, 1, 1);
    Input::OnPointer(5, PointerPhase::Ended, 1, 1); // never went down
    Input::OnPointer(5, PointerPhase::Moved, 1, 1);
    Input::OnKey(static_cast<Key>(200), true);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::pointerEvents().empty());

    Input::OnPointer(0, PointerPhase::Began, 1, 1);
    Input::OnPointer(0, PointerPhase::Began, 9, 9); // a second press of a finger that is down: a move
    ASSERT_EQ(Input::touchCount(), 1);
    // The later position wins, (9, 800 - 9), and there is still one touch.
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{9, kH - 9.0f}));
    Input::SetScreenSize(0, -3); // clamped, never a division by zero
    EXPECT_EQ(Input::screenWidth(), 1);
    EXPECT_TRUE(std::isfinite(Input::GetTouch(0).position.y));
}

TEST_F(InputTest, ReleaseAllCancelsPointersAndLiftsKeys) {
    Input::OnPointer(0, PointerPhase::Began, 1, 1);
    Input::OnKey(Key::Left, true);
    Input::OnKey(Key::Space, true);
    Input::BeginFrame();
    // This finger has not yet been seen as pressed, so its cancel has to wait. Finger 0 and the
    // space bar were down before this frame and end at once.
    Input::OnPointer(1, PointerPhase::Began, 2, 2); // pressed in the frame of the release
    Input::ReleaseAll();
    EXPECT_EQ(Input::GetTouch(0).phase, PointerPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, PointerPhase::Ended); // the space bar
    EXPECT_EQ(Input::GetTouch(2).phase, PointerPhase::Began);
    EXPECT_TRUE(Input::GetKeyUp(Key::Left));
    Input::BeginFrame();
    // Only finger 1 is left, now showing the cancel that was held back.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, PointerPhase::Canceled);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(KeyNames, RoundTripAndIgnoreCase) {
    for (std::size_t k = 0; k < engine::kKeyCount; ++k) {
        Key key = Key::Space;
        // Each key's name must lead back to the same key, so a missing or doubled name fails here.
        ASSERT_TRUE(engine::KeyFromName(engine::KeyName(static_cast<Key>(k)), key));
        EXPECT_EQ(static_cast<std::size_t>(key), k);
    }
    Key key = Key::Space;
    EXPECT_TRUE(engine::KeyFromName("BackSpace", key));
    EXPECT_EQ(key, Key::Backspace);
    // The whole name must match; starting with a known key name is not enough.
    EXPECT_FALSE(engine::KeyFromName("spacebar", key));
    EXPECT_FALSE(engine::KeyFromName("", key));
}

} // namespace
