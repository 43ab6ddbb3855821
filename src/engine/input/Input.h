#pragma once

#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

/// Phase of one pointer (finger, mouse button, space bar) in the current frame.
enum class PointerPhase : std::uint8_t {
    Began,      ///< went down this frame
    Moved,      ///< down, moved this frame
    Stationary, ///< down, did not move this frame
    Ended,      ///< went up this frame (still listed in this frame)
    Canceled,   ///< taken away by the system this frame (still listed in this frame)
};

/// The keys the game and the UI read.
enum class Key : std::uint8_t { Space, Escape, Back, Enter, Backspace, Left, Right, Up, Down };
inline constexpr std::size_t kKeyCount = 9;

/// One touch as game code sees it. Positions are in screen pixels with the origin at the
/// BOTTOM-left (y grows upwards), the convention of the game code.
struct Touch {
    int fingerId = 0;   ///< finger index; kMousePointerId for the mouse, kSpaceTouchId for the space bar
    Vec2 position;      ///< screen pixels, bottom-left origin
    Vec2 deltaPosition; ///< movement since the last frame, screen pixels (0 in Began)
    PointerPhase phase = PointerPhase::Began;
};

/// One pointer event of this frame, in arrival order, for the UI canvas.
struct PointerEvent {
    int pointerId = 0;                        ///< finger index, or kMousePointerId
    PointerPhase phase = PointerPhase::Began; ///< Began (down), Moved, Ended (up) or Canceled
    Vec2 position;                            ///< screen pixels, bottom-left origin
    bool pressed = false; ///< the pointer is down after this event (false for mouse hover moves)
};

/// Pointer id of the mouse's left button in OnPointer, Touch::fingerId and PointerEvent.
inline constexpr int kMousePointerId = -1;
/// Touch::fingerId of the space bar's touch (at the screen centre).
inline constexpr int kSpaceTouchId = -2;
/// Fingers beyond this index are ignored.
inline constexpr int kMaxFingerId = 31;

/// The input state of the process, filled by the window layer (or engine::ScriptedInput) and
/// read by game code through static functions. Main thread only.
///
/// Frame protocol: BeginFrame() once per frame before that frame's events; then On* events;
/// then game code reads. Each frame shows at most one transition per pointer and key: a pointer
/// or key that goes down and up within one frame is down in that frame and up in the next, so
/// no press is ever lost.
///
/// "Touches" are everything that counts as a finger on the screen for the game's one-touch
/// control: each finger, the mouse's left button and the space bar (a touch at the screen
/// centre, which moves with it when the screen is resized).
class Input {
public:
    // ---- fed by the window layer ----

    /// Starts a frame: removes touches that ended last frame, turns Began/Moved into Stationary,
    /// clears the Down/Up flags, this frame's pointer events and text, then applies events
    /// held over from the last frame (a release that came in the same frame as its press).
    static void BeginFrame();
    /// A pointer event in window pixels (top-left origin). `pointerId` is kMousePointerId for
    /// the mouse's left button or the finger's index (0..kMaxFingerId). A mouse Moved without
    /// the button down only moves mousePosition (hover). Non-finite coordinates and unknown ids
    /// are ignored; a Began for a pointer already down counts as a move.
    static void OnPointer(int pointerId, PointerPhase phase, float x, float y);
    /// A key went down or up. A down while the key is held (auto-repeat) is ignored.
    static void OnKey(Key key, bool down);
    /// Text typed this frame (UTF-8), appended to inputString (at most 4096 bytes a frame).
    static void OnText(std::string_view utf8);
    /// The window's size in pixels (the coordinate space of OnPointer). Sizes below 1 become 1.
    static void SetScreenSize(int w, int h);
    /// The screen-pixel space game code reads, when the drawing resolution differs from the
    /// window (pointer positions are scaled); 0 x 0 (the default) means the window's size.
    static void SetScreenResolution(int w, int h);
    /// Takes every pointer and key up at once (Canceled / up in this frame), e.g. when the
    /// window loses focus.
    static void ReleaseAll();
    /// Forgets all state, the screen size included (back to 1 x 1); for tests.
    static void Reset();

    // ---- read by game code ----

    /// Number of touches this frame: fingers, the mouse button and the space bar, including
    /// those that end this frame.
    static int touchCount();
    /// Touch `i` (0..touchCount()-1) in the order they began; a default Touch when out of range.
    static Touch GetTouch(int i);
    /// True while a touch is listed this frame (touchCount() > 0).
    static bool anyTouch();
    /// True when some touch began this frame.
    static bool anyTouchBegan();
    /// True when some touch ended or was canceled this frame.
    static bool anyTouchEnded();

    /// Mouse button 0 (left) is held (including its press frame, not its release frame);
    /// other buttons read false.
    static bool GetMouseButton(int button);
    /// Mouse button 0 went down this frame.
    static bool GetMouseButtonDown(int button);
    /// Mouse button 0 went up this frame.
    static bool GetMouseButtonUp(int button);
    /// The mouse's last position in screen pixels, bottom-left origin (z = 0).
    static Vec3 mousePosition();

    /// The key is held (including its press frame, not its release frame).
    static bool GetKey(Key key);
    /// The key went down this frame.
    static bool GetKeyDown(Key key);
    /// The key went up this frame.
    static bool GetKeyUp(Key key);

    /// Pointer events of this frame in arrival order (fingers and mouse; not the space bar),
    /// valid until the next BeginFrame.
    static std::span<const PointerEvent> pointerEvents();
    /// Text typed this frame (UTF-8).
    static const std::string& inputString();

    /// The screen-pixel size game code reads (the resolution, else the window's size).
    static int screenWidth();
    static int screenHeight();
};

/// The name of a key as scripts and logs write it ("space", "escape", ...).
std::string_view KeyName(Key key);
/// The key of a name (case-insensitive); false when there is none.
bool KeyFromName(std::string_view name, Key& key);

} // namespace engine
