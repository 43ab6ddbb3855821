#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace engine {

class Canvas;
class Component;
class GameObject;
class Graphic;

/// One element hit by a pointer ray: the graphic, its object and its canvas.
struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    Canvas* canvas = nullptr;
    int drawOrder = -1;  ///< index in the drawing order of the frame (higher is on top)
    Vec2 screenPosition; ///< the ray's point, screen pixels, bottom-left origin
    bool IsValid() const { return gameObject != nullptr; }
};

/// What a pointer is doing, handed to the handlers below. Positions are screen pixels with the
/// origin at the bottom-left (engine::Input's convention). Object fields read null once their
/// object is destroyed.
struct PointerEventData {
    int pointerId = 0;             ///< finger index or kMousePointerId
    Vec2 position;                 ///< now
    Vec2 delta;                    ///< movement since the last event of this pointer
    Vec2 pressPosition;            ///< where it went down
    Vec2 scrollDelta;              ///< scroll events: the wheel's or the driver's amount
    float clickTime = 0;           ///< unscaled time of the last click
    int clickCount = 0;            ///< clicks in a row (each within 0.3 s of the last)
    bool eligibleForClick = false; ///< a release now clicks pointerPress
    bool dragging = false;         ///< the drag threshold was passed
    bool useDragThreshold = true;  ///< a potential-drag handler may clear it to drag at once
    bool pressed = false;          ///< the pointer is down

    Ref<GameObject> pointerEnter;    ///< the object under the pointer (hover)
    Ref<GameObject> pointerPress;    ///< receives up and click: the press or click handler of the press
    Ref<GameObject> rawPointerPress; ///< the object hit when it went down
    Ref<GameObject> pointerDrag;     ///< receives the drag events
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered; ///< pointerEnter and its parents that got enter
};

// Handler interfaces. A component implements any of them; the event system delivers an event to
// the first object, from the one hit up through its parents, that has a component implementing
// the interface, and there to every active and enabled such component (in component order).

/// Pointer went down on the element.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
/// The pointer that went down on the element went up (wherever it is now).
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
/// Down and up on the same element without a drag in between.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
/// The pointer came over the element (or one of its children).
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
/// The pointer left the element and its children.
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
/// A pointer went down on the element that may start a drag (sent at the press).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
/// The pointer moved past the drag threshold: the drag begins.
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
/// Every move while dragging (also the move that began it).
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
/// The dragging pointer went up or was cancelled.
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
/// A scroll (mouse wheel, or UIDriver) over the element; scrollDelta in wheel steps.
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
/// The element became the selected object of the event system (focus).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
/// The element stopped being the selected object.
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

/// Routes pointer input to the UI of one scene (a scene service; EventSystem::Of makes it).
///
/// Each frame the first enabled root Canvas to update calls ProcessFrame, which reads
/// Input::pointerEvents() once and handles them in arrival order:
/// - down: the top-most raycast target under the pointer (see CanvasSystem::Raycast: higher
///   sort order first, then later in the hierarchy) is the hit; pointer down goes to the first
///   down handler from the hit up; that object (or else the first click handler) becomes the
///   press; the first drag handler up from the hit gets OnInitializePotentialDrag. The selected
///   object changes to the press's select handler (none: deselect).
/// - move: once the pointer is `pixelDragThreshold` pixels away from its press the drag begins
///   (OnBeginDrag, then OnDrag each move). When the drag handler is not the press (a button
///   inside a scroll view) the press gets its up at once and no click.
/// - up: up to the press; click to it when the pointer is still over the press's click handler
///   and no drag began; end drag to the dragging object.
/// - cancel: up and end drag, no click.
/// - mouse moves without the button: enter and exit (hover).
/// An object destroyed or deactivated meanwhile simply receives nothing more. Callbacks may
/// change the UI freely: each event raycasts the tree as it is then. Main thread only.
class EventSystem : public SceneService {
public:
    explicit EventSystem(Scene& scene) : m_scene(scene) {}

    /// The scene's event system, made on first use.
    static EventSystem& Of(Scene& scene);
    /// The current scene's event system, or null when there is no current scene.
    static EventSystem* current();

    /// Pixels a pointer must move from its press before a drag begins (default 10, at least 0).
    float pixelDragThreshold() const { return m_dragThreshold; }
    void SetPixelDragThreshold(float pixels) { m_dragThreshold = pixels < 0 ? 0 : pixels; }
    /// False: events are dropped (pointer states are reset).
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    /// Handles this frame's Input::pointerEvents(), once per frame (later calls in the same frame
    /// do nothing). The canvases call it; a test may call it too.
    void ProcessFrame();
    /// Handles `events` now (tests and UIDriver feed synthetic pointers this way).
    void ProcessEvents(std::span<const PointerEvent> events);
    /// Handles one event.
    void ProcessEvent(const PointerEvent& event);
    /// Sends a scroll of `delta` (wheel steps; y > 0 scrolls content up) to the first scroll
    /// handler above the top-most target at `screenPoint`. False when there is none.
    bool Scroll(Vec2 screenPoint, Vec2 delta);

    /// The focused object (an input field being typed into), or null.
    GameObject* currentSelectedGameObject() const { return m_selected.Get(); }
    /// Changes the focus: deselect to the old object's handlers, select to the new one's.
    void SetSelectedGameObject(GameObject* object);

    /// The top-most raycast target at a screen point (pixels, bottom-left), or an invalid result.
    RaycastResult RaycastTop(Vec2 screenPoint);
    /// Every raycast target at a screen point, top-most first.
    void RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results);
    /// True while pointer `pointerId` is down or hovering over a raycast target.
    bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;
    /// The state of a pointer being tracked, or null.
    const PointerEventData* GetPointer(int pointerId) const;

    /// The object that received the last click (for drivers and tests); null after it is destroyed.
    GameObject* lastClicked() const { return m_lastClicked.Get(); }
    /// Clicks delivered so far.
    std::uint64_t clickCount() const { return m_clicks; }

    // ---- event delivery, usable by any component ----

    /// The first object from `start` up through its parents with an active, enabled component
    /// implementing H; null when none.
    template <class H>
    static GameObject* GetEventHandler(GameObject* start);
    /// Calls `f(handler)` for every active, enabled component of `target` implementing H.
    /// Returns true when there was at least one.
    template <class H, class F>
    static bool Execute(GameObject* target, F&& f);
    /// GetEventHandler then Execute; returns the object that handled it, or null.
    template <class H, class F>
    static GameObject* ExecuteHierarchy(GameObject* start, F&& f);

private:
    static bool Live(const Component& c);
    static std::vector<Component*> ComponentsOf(GameObject& object);
    void Down(PointerEventData& p);
    void Move(PointerEventData& p);
    void Release(PointerEventData& p, bool canceled);
    void UpdateHover(PointerEventData& p, GameObject* over);
    void Reset();

    Scene& m_scene;
    float m_dragThreshold = 10.0f;
    bool m_enabled = true;
    std::int64_t m_lastFrame = -1;
    std::map<int, PointerEventData> m_pointers;
    Ref<GameObject> m_selected;
    Ref<GameObject> m_lastClicked;
    std::uint64_t m_clicks = 0;
    std::vector<RaycastResult> m_hits;
};

// ---- templates ----

template <class H>
GameObject* EventSystem::GetEventHandler(GameObject* start) {
    for (GameObject* g = start; g; g = g->parent()) {
        if (!g->activeInHierarchy()) {
            continue;
        }
        for (Component* c : ComponentsOf(*g)) {
            if (dynamic_cast<H*>(c) && Live(*c)) {
                return g;
            }
        }
    }
    return nullptr;
}

template <class H, class F>
bool EventSystem::Execute(GameObject* target, F&& f) {
    if (!target || !target->activeInHierarchy()) {
        return false;
    }
    Ref<GameObject> keep(target);
    bool any = false;
    // A snapshot: a handler may add or destroy components while it runs.
    for (Component* c : ComponentsOf(*target)) {
        if (!keep) {
            break;
        }
        if (auto* h = dynamic_cast<H*>(c); h && Live(*c)) {
            any = true;
            f(*h);
        }
    }
    return any;
}

template <class H, class F>
GameObject* EventSystem::ExecuteHierarchy(GameObject* start, F&& f) {
    GameObject* handler = GetEventHandler<H>(start);
    if (handler) {
        Execute<H>(handler, std::forward<F>(f));
    }
    return handler;
}

} // namespace engine
