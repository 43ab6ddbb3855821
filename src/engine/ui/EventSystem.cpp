/*
 * Turns pointer events into handler calls on UI objects. ProcessEvent raycasts at the event's
 * position, stores the hit in that pointer's entry of m_pointers, then passes the entry to
 * UpdateHover, Down, Move or Release according to the phase. The entry is the memory between
 * events: Down picks the press and drag objects, Move and Release act on those choices. Handlers
 * run synchronously and may destroy objects or feed more input, so objects remembered between
 * events are held as Ref and read again before use.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// Clicks further apart than this (unscaled seconds) start a new count.
constexpr float kMultiClickTime = 0.3f;

} // namespace

// The scene takes ownership of the new instance, so later calls find the same one through
// GetService.
EventSystem& EventSystem::Of(Scene& scene) {
    if (auto* es = scene.GetService<EventSystem>()) {
        return *es;
    }
    return *scene.AddService(std::make_unique<EventSystem>(scene));
}

EventSystem* EventSystem::current() {
    Scene* scene = Scene::Current();
    return scene ? &Of(*scene) : nullptr;
}

bool EventSystem::Live(const Component& c) {
    return c.isActiveAndEnabled() && !c.IsDestroying();
}

// The result is a separate list of non-owning pointers, so a handler that adds or removes
// components does not disturb a loop over it.
std::vector<Component*> EventSystem::ComponentsOf(GameObject& object) {
    std::vector<Component*> out;
    out.reserve(object.components().size());
    for (const auto& c : object.components()) {
        out.push_back(c.get());
    }
    return out;
}

// Only the change from enabled to disabled resets, and it does so while the system is still
// enabled. Setting the same value again sends nothing.
void EventSystem::SetEnabled(bool enabled) {
    if (m_enabled && !enabled) {
        Reset();
    }
    m_enabled = enabled;
}

void EventSystem::Reset() {
    // Pointers in flight end without clicks, so no handler keeps a pressed state.
    std::vector<int> ids;
    // Ids are collected first because Release runs handlers that may add or remove pointers, which
    // would upset a loop over the map itself.
    for (auto& [id, p] : m_pointers) {
        ids.push_back(id);
    }
    for (int id : ids) {
        // Looked up again for each id, since a handler of an earlier release may have ended this
        // pointer.
        auto it = m_pointers.find(id);
        if (it != m_pointers.end() && it->second.pressed) {
            Release(it->second, true);
        }
    }
    m_pointers.clear();
}

// ---- Rays ------------------------------------------------------------------------------------

void EventSystem::RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results) {
    CanvasSystem::Of(m_scene).Raycast(screenPoint, results);
}

// The hit is returned by value, so the next raycast can reuse m_hits without changing a result
// already handed out.
RaycastResult EventSystem::RaycastTop(Vec2 screenPoint) {
    RaycastAll(screenPoint, m_hits);
    return m_hits.empty() ? RaycastResult{} : m_hits.front();
}

// Needs both a hit in the pointer's latest raycast and a hovered object that still exists. An
// untracked pointer, such as a lifted finger, gives false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it != m_pointers.end() && it->second.pointerCurrentRaycast.IsValid() && it->second.pointerEnter;
}

// The address points into m_pointers: it stays good while other pointers come and go, but not
// after this one is erased or the system is reset.
const PointerEventData* EventSystem::GetPointer(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : &it->second;
}

// ---- Selection -------------------------------------------------------------------------------

void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* old = m_selected.Get();
    if (old == object) {
        return;
    }
    // Stored before OnDeselect runs, so that handler already sees the new selection and a
    // selection it makes itself is not overwritten here.
    m_selected = object;
    if (old) {
        Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    }
    // A deselect handler may have selected something else meanwhile.
    if (object && m_selected.Get() == object) {
        Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
    }
}

// ---- Frames ----------------------------------------------------------------------------------

void EventSystem::ProcessFrame() {
    std::int64_t frame = m_scene.clock().frameCount;
    if (frame == m_lastFrame) {
        return;
    }
    // Marked before the events are handled, so a handler that calls ProcessFrame again in this
    // frame returns at once.
    m_lastFrame = frame;
    // A copy: handlers may run frames of their own (tests) or feed input.
    std::vector<PointerEvent> events(Input::pointerEvents().begin(), Input::pointerEvents().end());
    ProcessEvents(events);
}

void EventSystem::ProcessEvents(std::span<const PointerEvent> events) {
    for (const PointerEvent& e : events) {
        ProcessEvent(e);
    }
}

// Events with a non-finite position are dropped before any state changes, so the next delta is
// still measured from the last finite position.
void EventSystem::ProcessEvent(const PointerEvent& e) {
    if (!m_enabled || !std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
        return;
    }
    auto found = m_pointers.find(e.pointerId);
    if (found == m_pointers.end()) {
        found = m_pointers.emplace(e.pointerId, PointerEventData{}).first;
        found->second.pointerId = e.pointerId;
        // Starting at the event's own position makes the first delta zero instead of a jump from
        // the origin.
        found->second.position = e.position;
    }
    PointerEventData& p = found->second;
    p.delta = e.position - p.position;
    p.position = e.position;
    p.pointerCurrentRaycast = RaycastTop(e.position);
    GameObject* over = p.pointerCurrentRaycast.gameObject;

    switch (e.phase) {
    case PointerPhase::Began:
        if (p.pressed) {
            Move(p); // a second Began without an end counts as a move
        } else {
            // Hover comes first so that an element gets enter before down, even for a finger whose
            // first event is the press.
            UpdateHover(p, over);
            Down(p);
        }
        break;
    case PointerPhase::Moved:
    // A resting pointer is handled like a moving one: hover follows UI that moves beneath it, and
    // a running drag still gets OnDrag.
    case PointerPhase::Stationary:
        UpdateHover(p, over);
        if (p.pressed) {
            Move(p);
        }
        break;
    case PointerPhase::Ended:
    case PointerPhase::Canceled:
        if (p.pressed) {
            Release(p, e.phase == PointerPhase::Canceled);
        }
        // A finger that leaves the screen hovers over nothing; the mouse stays where it is.
        if (e.pointerId != kMousePointerId) {
            // Exit handlers receive the pointer's data, so they must run before the entry is
            // erased. After the erase p no longer refers to anything.
            UpdateHover(p, nullptr);
            m_pointers.erase(e.pointerId);
        }
        break;
    }
}

void EventSystem::Down(PointerEventData& p) {
    GameObject* over = p.pointerCurrentRaycast.gameObject;
    p.pressed = true;
    p.eligibleForClick = true;
    p.dragging = false;
    // Set again at each press, so a drag handler that clears it in OnInitializePotentialDrag
    // affects this press only.
    p.useDragThreshold = true;
    p.delta = {};
    p.pressPosition = p.position;
    p.pointerPressRaycast = p.pointerCurrentRaycast;

    // A press away from the focused object takes the focus from it.
    if (GetEventHandler<ISelectHandler>(over) != m_selected.Get()) {
        SetSelectedGameObject(nullptr);
    }

    GameObject* press =
        ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    if (!press) {
        // An element that handles clicks but not downs still becomes the press, otherwise Release
        // would have nothing to click.
        press = GetEventHandler<IPointerClickHandler>(over);
    }
    float now = Time::UnscaledTime();
    if (press && press == p.pointerPress.Get() && now - p.clickTime < kMultiClickTime) {
        ++p.clickCount;
    } else {
        p.clickCount = 1;
    }
    p.clickTime = now;
    p.pointerPress = press;
    p.rawPointerPress = over;

    GameObject* drag = GetEventHandler<IDragHandler>(over);
    p.pointerDrag = drag;
    if (drag) {
        Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
    }
}

void EventSystem::Move(PointerEventData& p) {
    GameObject* drag = p.pointerDrag.Get();
    if (!drag) {
        return;
    }
    if (!p.dragging) {
        Vec2 d = p.position - p.pressPosition;
        // With the default threshold of 10, a press at (100, 100) moved to (106, 108) is exactly
        // 10 pixels away and starts the drag.
        bool far = std::sqrt(d.x * d.x + d.y * d.y) >= m_dragThreshold;
        if (!far && p.useDragThreshold) {
            return;
        }
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        // Set after the call, so OnBeginDrag still sees dragging as false while OnDrag sees it as
        // true.
        p.dragging = true;
    }
    // The drag belongs to something else than the press (a scroll view around a button): the
    // press ends here, without a click.
    if (p.pointerPress.Get() != p.pointerDrag.Get()) {
        if (GameObject* press = p.pointerPress.Get()) {
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        }
        p.eligibleForClick = false;
        // Clearing the press keeps later moves and the final Release from sending a second up.
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
    }
    // Read again because the begin or up handlers above may have destroyed the dragged object.
    if (GameObject* target = p.pointerDrag.Get()) {
        Execute<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(p); });
    }
}

void EventSystem::Release(PointerEventData& p, bool canceled) {
    GameObject* over = p.pointerCurrentRaycast.gameObject;
    GameObject* press = p.pointerPress.Get();
    if (press) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    }
    // The click handler is searched from what is under the pointer now, so sliding off a button
    // before letting go gives no click. A press found through its down handler is clicked only if
    // that same object handles clicks too.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
    if (!canceled && press && p.eligibleForClick && clickHandler == press) {
        // Recorded before the call, so OnPointerClick already sees itself counted.
        m_lastClicked = press;
        ++m_clicks;
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    }
    if (p.dragging) {
        if (GameObject* drag = p.pointerDrag.Get()) {
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
        }
    }
    // Cleared last, so the up, click and end drag handlers, called in that order, can still read
    // the press and drag objects.
    p.pressed = false;
    p.eligibleForClick = false;
    p.dragging = false;
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
}

// Moving from button A to button B in one panel turns hovered from panel, A into panel, B: A gets
// exit, B gets enter and the panel gets neither. The new list and pointerEnter are stored after
// the calls, so handlers still see the previous ones.
void EventSystem::UpdateHover(PointerEventData& p, GameObject* over) {
    // The chain of `over` and its parents; exit goes to what left it, enter to what joined it.
    std::vector<GameObject*> chain;
    for (GameObject* g = over; g; g = g->parent()) {
        chain.push_back(g);
    }
    std::vector<Ref<GameObject>> kept;
    for (const Ref<GameObject>& old : p.hovered) {
        GameObject* g = old.Get();
        if (!g) {
            continue;
        }
        if (std::find(chain.begin(), chain.end(), g) == chain.end()) {
            Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
        } else {
            kept.push_back(old);
        }
    }
    // Enter from the outermost object inwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* g = *it;
        bool had =
            std::any_of(kept.begin(), kept.end(), [g](const Ref<GameObject>& r) { return r.Get() == g; });
        if (!had) {
            kept.push_back(g);
            Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
        }
    }
    p.hovered = std::move(kept);
    p.pointerEnter = over;
}

bool EventSystem::Scroll(Vec2 screenPoint, Vec2 delta) {
    if (!m_enabled) {
        return false;
    }
    // A temporary record is used, so scrolling leaves the tracked mouse's hover, press and drag
    // state alone.
    PointerEventData data;
    data.pointerId = kMousePointerId;
    data.position = screenPoint;
    data.scrollDelta = delta;
    data.pointerCurrentRaycast = RaycastTop(screenPoint);
    return ExecuteHierarchy<IScrollHandler>(data.pointerCurrentRaycast.gameObject,
                                            [&](IScrollHandler& h) { h.OnScroll(data); }) != nullptr;
}

} // namespace engine
