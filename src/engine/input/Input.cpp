/*
 * Keeps one process-wide input state that event calls write and query calls read. Pointer and key
 * events go through ApplyPointer and ApplyKey, which change the state at once or queue the event
 * when it would show a second transition of that pointer or key in one frame. BeginFrame ages the
 * state by a frame and replays the queue through the same two functions, so it has to run before
 * the frame's new events. Positions are stored in window pixels with y down and converted to
 * screen pixels with y up when a touch is read or an event is listed.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// Touches the frame can list at once: every finger, the mouse and the space bar.
constexpr std::size_t kMaxTouches = kMaxFingerId + 3;
// Events held over to the next frame; a flood beyond this is dropped rather than kept forever.
constexpr std::size_t kMaxDeferred = 256;
constexpr std::size_t kMaxTextPerFrame = 4096;

struct Pointer {
    int id = 0;
    Vec2 window;      // window pixels, top-left origin
    Vec2 windowDelta; // movement this frame in window pixels
    PointerPhase phase = PointerPhase::Began;
};

// Filled by brace lists in field order: pointer entries stop after `y`, key entries pass
// placeholders for the pointer fields. Reordering the fields would silently change what those
// lists mean.
struct Deferred {
    bool isKey = false;
    int id = 0;
    PointerPhase phase = PointerPhase::Began;
    float x = 0, y = 0;
    Key key = Key::Space;
    bool down = false;
};

struct State {
    std::vector<Pointer> touches; // in the order they began
    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> downNow{};
    std::array<bool, kKeyCount> upNow{};
    std::vector<Deferred> deferred;
    std::vector<PointerEvent> events;
    std::string text;
    Vec2 mouseWindow;
    int windowW = 1, windowH = 1;
    int resolutionW = 0, resolutionH = 0;
};

// The state is built on first use, so calls made during static initialisation also find it ready.
// There is no lock around it.
State& S() {
    static State s;
    return s;
}

bool IsEnded(PointerPhase p) {
    return p == PointerPhase::Ended || p == PointerPhase::Canceled;
}

std::size_t KeyIndex(Key k) {
    return static_cast<std::size_t>(k);
}

Pointer* FindTouch(int id) {
    auto& t = S().touches;
    auto it = std::find_if(t.begin(), t.end(), [id](const Pointer& p) { return p.id == id; });
    return it == t.end() ? nullptr : &*it;
}

// windowW starts at 1 and SetScreenSize keeps it at 1 or more, so the division can't be by zero;
// the same holds for windowH in ScaleY.
float ScaleX() {
    return static_cast<float>(Input::screenWidth()) / static_cast<float>(S().windowW);
}
float ScaleY() {
    return static_cast<float>(Input::screenHeight()) / static_cast<float>(S().windowH);
}

// Flips y and scales. With a 200 x 100 window and a 400 x 200 resolution, window point (50, 25)
// becomes (50 * 2, (100 - 25) * 2) = (100, 150).
Vec2 ToScreen(Vec2 window) {
    return {window.x * ScaleX(), (static_cast<float>(S().windowH) - window.y) * ScaleY()};
}

// Key entries carry id 0, which is also the first finger's id, so without the isKey test a queued
// key would hold back that finger.
bool HasDeferredPointer(int id) {
    return std::any_of(S().deferred.begin(), S().deferred.end(),
                       [id](const Deferred& d) { return !d.isKey && d.id == id; });
}
bool HasDeferredKey(Key k) {
    return std::any_of(S().deferred.begin(), S().deferred.end(),
                       [k](const Deferred& d) { return d.isKey && d.key == k; });
}

void Defer(const Deferred& d) {
    if (S().deferred.size() < kMaxDeferred) {
        S().deferred.push_back(d);
    }
}

void PushEvent(int id, PointerPhase phase, Vec2 window, bool pressed) {
    if (id == kSpaceTouchId) {
        return; // the space bar drives the car, it does not click the UI
    }
    S().events.push_back({id, phase, ToScreen(window), pressed});
}

// Moves one pointer through its phases. A touch stays in the list with an ended phase until the
// next BeginFrame, so `t` being set does not mean that the pointer is down; the branches test
// IsEnded as well.
void ApplyPointer(int id, PointerPhase phase, float x, float y) {
    State& s = S();
    // Once one event of a pointer waits, its later ones must wait behind it to keep their order.
    // Down, up, down, up in frame 1 shows the first down there and queues three events; frames 2,
    // 3 and 4 then show one of them each.
    if (HasDeferredPointer(id)) {
        Defer({false, id, phase, x, y});
        return;
    }
    const Vec2 pos{x, y};
    Pointer* t = FindTouch(id);
    switch (phase) {
    case PointerPhase::Began:
        if (!t) {
            if (s.touches.size() >= kMaxTouches) {
                return;
            }
            s.touches.push_back({id, pos, {}, PointerPhase::Began});
            if (id == kMousePointerId) {
                s.mouseWindow = pos;
            }
            PushEvent(id, PointerPhase::Began, pos, true);
            return;
        }
        if (IsEnded(t->phase)) {
            // Pressed again in the frame it was released: the new press shows next frame.
            Defer({false, id, phase, x, y});
            return;
        }
        // A second Began for a pointer already down: treat it as a move.
        [[fallthrough]];
    case PointerPhase::Moved:
    case PointerPhase::Stationary:
        if (!t || IsEnded(t->phase)) {
            if (id == kMousePointerId) {
                s.mouseWindow = pos; // hover
                PushEvent(id, PointerPhase::Moved, pos, false);
            }
            return;
        }
        if (id == kMousePointerId) {
            s.mouseWindow = pos;
        }
        // A move to the same spot leaves the phase as it was and lists no event, so a pointer that
        // is reported without moving still reads Stationary.
        if (pos == t->window) {
            return;
        }
        // In its first frame a touch keeps the phase Began and a zero delta even when it moves;
        // just its position follows. Later moves within one frame add up: steps of 3 and 4 pixels
        // give a delta of 7.
        if (t->phase != PointerPhase::Began) {
            t->windowDelta += pos - t->window;
            t->phase = PointerPhase::Moved;
        }
        t->window = pos;
        PushEvent(id, PointerPhase::Moved, pos, true);
        return;
    case PointerPhase::Ended:
    case PointerPhase::Canceled:
        if (!t || IsEnded(t->phase)) {
            return;
        }
        if (t->phase == PointerPhase::Began) {
            // Released in the frame it was pressed: the press stays visible for this frame.
            Defer({false, id, phase, x, y});
            return;
        }
        if (id == kMousePointerId) {
            s.mouseWindow = pos;
        }
        t->windowDelta += pos - t->window;
        t->window = pos;
        t->phase = phase;
        PushEvent(id, phase, pos, false);
        return;
    }
}

// Follows the same one-transition rule as ApplyPointer, with downNow and upNow telling what this
// frame has already shown. Space also drives a touch, whose phase changes together with the key's
// flags.
void ApplyKey(Key key, bool down) {
    State& s = S();
    const std::size_t k = KeyIndex(key);
    if (k >= kKeyCount) {
        return;
    }
    if (HasDeferredKey(key)) {
        Defer({true, 0, PointerPhase::Began, 0, 0, key, down});
        return;
    }
    if (down) {
        if (s.held[k]) {
            return; // auto-repeat
        }
        // The key already went up this frame, so the new press waits; setting both flags now would
        // hide the gap between the two presses.
        if (s.upNow[k]) {
            Defer({true, 0, PointerPhase::Began, 0, 0, key, down});
            return;
        }
        s.held[k] = true;
        s.downNow[k] = true;
        if (key == Key::Space && !FindTouch(kSpaceTouchId)) {
            s.touches.push_back({kSpaceTouchId, {}, {}, PointerPhase::Began});
        }
        return;
    }
    if (!s.held[k]) {
        return;
    }
    if (s.downNow[k]) {
        Defer({true, 0, PointerPhase::Began, 0, 0, key, down});
        return;
    }
    s.held[k] = false;
    s.upNow[k] = true;
    if (key == Key::Space) {
        if (Pointer* t = FindTouch(kSpaceTouchId)) {
            t->phase = PointerPhase::Ended;
        }
    }
}

bool ValidPointerId(int id) {
    return id == kMousePointerId || (id >= 0 && id <= kMaxFingerId);
}

} // namespace

// The order matters. Ended touches go first, before their phase is overwritten with Stationary,
// and the flags are cleared before the replay, since ApplyKey would otherwise see last frame's
// flags and queue the same events again.
void Input::BeginFrame() {
    State& s = S();
    std::erase_if(s.touches, [](const Pointer& p) { return IsEnded(p.phase); });
    for (Pointer& p : s.touches) {
        p.phase = PointerPhase::Stationary;
        p.windowDelta = {};
    }
    s.downNow.fill(false);
    s.upNow.fill(false);
    s.events.clear();
    s.text.clear();
    // The queue is emptied before the replay because ApplyPointer and ApplyKey look into it: an
    // entry still there would make its own replay wait again. Events that must wait another frame
    // are queued afresh, in their old order.
    std::vector<Deferred> held = std::move(s.deferred);
    s.deferred.clear();
    for (const Deferred& d : held) {
        if (d.isKey) {
            ApplyKey(d.key, d.down);
        } else {
            ApplyPointer(d.id, d.phase, d.x, d.y);
        }
    }
}

void Input::OnPointer(int pointerId, PointerPhase phase, float x, float y) {
    if (!ValidPointerId(pointerId) || !std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    ApplyPointer(pointerId, phase, x, y);
}

void Input::OnKey(Key key, bool down) {
    ApplyKey(key, down);
}

void Input::OnText(std::string_view utf8) {
    std::string& text = S().text;
    // The inner min keeps the unsigned subtraction from wrapping: 4096 bytes already stored give a
    // room of 0.
    std::size_t room = kMaxTextPerFrame - std::min(kMaxTextPerFrame, text.size());
    if (utf8.size() > room) {
        // Cut at a character boundary so the buffer stays valid UTF-8.
        std::size_t cut = room;
        // utf8[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx)
        // the cut would split a character, so it moves back. With room 2 and the bytes 61 C3 A9,
        // A9 moves the cut to 1, C3 stops it, and 61 is kept.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        utf8 = utf8.substr(0, cut);
    }
    text.append(utf8);
}

void Input::SetScreenSize(int w, int h) {
    S().windowW = std::max(1, w);
    S().windowH = std::max(1, h);
}

void Input::SetScreenResolution(int w, int h) {
    S().resolutionW = std::max(0, w);
    S().resolutionH = std::max(0, h);
}

// Goes through the normal event path, so a pointer or key pressed in this same frame has its
// release queued for the next BeginFrame. The space touch is skipped in the first loop because
// releasing its key in the second one ends it.
void Input::ReleaseAll() {
    std::vector<Pointer> touches = S().touches;
    for (const Pointer& p : touches) {
        if (p.id != kSpaceTouchId && !IsEnded(p.phase)) {
            ApplyPointer(p.id, PointerPhase::Canceled, p.window.x, p.window.y);
        }
    }
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        if (S().held[k]) {
            ApplyKey(static_cast<Key>(k), false);
        }
    }
}

void Input::Reset() {
    S() = State{};
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int i) {
    const auto& t = S().touches;
    if (i < 0 || i >= static_cast<int>(t.size())) {
        return Touch{};
    }
    const Pointer& p = t[static_cast<std::size_t>(i)];
    Touch out;
    out.fingerId = p.id;
    out.phase = p.phase;
    if (p.id == kSpaceTouchId) {
        out.position = {screenWidth() * 0.5f, screenHeight() * 0.5f};
    } else {
        out.position = ToScreen(p.window);
        // Deltas need the scale and the sign flip but not the window height, which cancels out
        // between two positions. A drag 10 pixels down at scale 2 gives y = -20.
        out.deltaPosition = {p.windowDelta.x * ScaleX(), -p.windowDelta.y * ScaleY()};
    }
    return out;
}

bool Input::anyTouch() {
    return !S().touches.empty();
}

bool Input::anyTouchBegan() {
    return std::any_of(S().touches.begin(), S().touches.end(),
                       [](const Pointer& p) { return p.phase == PointerPhase::Began; });
}

bool Input::anyTouchEnded() {
    return std::any_of(S().touches.begin(), S().touches.end(),
                       [](const Pointer& p) { return IsEnded(p.phase); });
}

bool Input::GetMouseButton(int button) {
    const Pointer* t = button == 0 ? FindTouch(kMousePointerId) : nullptr;
    return t && !IsEnded(t->phase);
}

bool Input::GetMouseButtonDown(int button) {
    const Pointer* t = button == 0 ? FindTouch(kMousePointerId) : nullptr;
    return t && t->phase == PointerPhase::Began;
}

bool Input::GetMouseButtonUp(int button) {
    const Pointer* t = button == 0 ? FindTouch(kMousePointerId) : nullptr;
    return t && IsEnded(t->phase);
}

Vec3 Input::mousePosition() {
    return Vec3(ToScreen(S().mouseWindow));
}

bool Input::GetKey(Key key) {
    std::size_t k = KeyIndex(key);
    return k < kKeyCount && S().held[k];
}

bool Input::GetKeyDown(Key key) {
    std::size_t k = KeyIndex(key);
    return k < kKeyCount && S().downNow[k];
}

bool Input::GetKeyUp(Key key) {
    std::size_t k = KeyIndex(key);
    return k < kKeyCount && S().upNow[k];
}

std::span<const PointerEvent> Input::pointerEvents() {
    return S().events;
}

const std::string& Input::inputString() {
    return S().text;
}

int Input::screenWidth() {
    // The resolution counts when both sides are set; 1280 x 0 falls back to the window on both
    // axes, so width and height come from the same source.
    return S().resolutionW > 0 && S().resolutionH > 0 ? S().resolutionW : S().windowW;
}

int Input::screenHeight() {
    return S().resolutionW > 0 && S().resolutionH > 0 ? S().resolutionH : S().windowH;
}

namespace {
// Indexed by the value of Key, so the order must match the enum, and the names must stay lower
// case for KeyFromName.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "space", "escape", "back", "enter", "backspace", "left", "right", "up", "down"};
} // namespace

std::string_view KeyName(Key key) {
    std::size_t k = KeyIndex(key);
    return k < kKeyCount ? kKeyNames[k] : std::string_view("?");
}

bool KeyFromName(std::string_view name, Key& key) {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        const std::string_view n = kKeyNames[k];
        // The size test comes first because std::equal reads as many characters of `name` as `n`
        // has. Just `b` is lowered, and the cast to unsigned char is needed since std::tolower is
        // undefined for negative values.
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            key = static_cast<Key>(k);
            return true;
        }
    }
    return false;
}

} // namespace engine
