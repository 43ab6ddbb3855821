/*
 * Finds UI objects by name and turns test commands into pointer events for the scene's
 * EventSystem. Lookups go through ActiveObjects, which refreshes the CanvasSystem and filters its
 * draw order by root; Find, VisibleTexts and Describe build on that list. Tap and Drag are
 * sequences of Send calls, and the named actions aim them at ScreenCenter of the object found.
 * Press and Type then compare the UI's state around the tap to tell whether it had the wanted
 * effect.
 */
#include "engine/ui/UIDriver.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <cstdio>
#include <sstream>

namespace engine {

namespace {

// Walks up the parent chain. The root counts as below itself, and a null root accepts any object.
bool Below(const GameObject& object, const GameObject* root) {
    if (!root) {
        return true;
    }
    for (const GameObject* g = &object; g; g = g->parent()) {
        if (g == root) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string UIDriver::PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* g = object.parent(); g; g = g->parent()) {
        path = g->name() + "/" + path;
    }
    return path;
}

Vec2 UIDriver::ScreenCenter(const GameObject& object) {
    auto* rt = dynamic_cast<RectTransform*>(&object.transform());
    if (!rt) {
        // A plain transform has no rectangle, so its world position stands in for the centre.
        return object.transform().Position().xy();
    }
    Vec2 sum{};
    for (const Vec3& c : rt->GetWorldCorners()) {
        sum += c.xy();
    }
    // The mean of the four corners is the centre even when the rectangle is rotated. Corners (0,
    // 0), (0, 100), (200, 100) and (200, 0) sum to (400, 200), which gives (100, 50).
    return sum * 0.25f;
}

std::vector<GameObject*> UIDriver::ActiveObjects(const GameObject* root) const {
    CanvasSystem& canvases = CanvasSystem::Of(m_scene);
    // Refreshing before the read lets a lookup see changes made since the canvases were last
    // gathered.
    canvases.Refresh();
    std::vector<GameObject*> out;
    for (GameObject* g : canvases.ObjectsInDrawOrder()) {
        if (Below(*g, root)) {
            out.push_back(g);
        }
    }
    return out;
}

GameObject* UIDriver::Find(std::string_view name, const GameObject* root) const {
    auto objects = ActiveObjects(root);
    // The list runs bottom first, so searching from its end meets the top-most object of that name
    // first.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if ((*it)->name() == name) {
            return *it;
        }
    }
    return nullptr;
}

std::vector<Canvas*> UIDriver::ActiveCanvases() const {
    CanvasSystem& canvases = CanvasSystem::Of(m_scene);
    canvases.Refresh();
    return canvases.SortedCanvases();
}

std::vector<std::string> UIDriver::VisibleTexts(const GameObject* root) const {
    std::vector<std::string> out;
    for (GameObject* g : ActiveObjects(root)) {
        for (Text* t : g->GetComponents<Text>()) {
            // The object is active, but a Text on it can still be disabled by itself.
            if (t->isActiveAndEnabled()) {
                out.push_back(t->text());
            }
        }
    }
    return out;
}

std::string UIDriver::Describe(const GameObject* root) const {
    std::ostringstream out;
    for (GameObject* g : ActiveObjects(root)) {
        out << PathOf(*g) << " [";
        bool first = true;
        for (const auto& c : g->components()) {
            // The transform is left out of the component list; its rectangle is printed after the
            // bracket instead.
            if (c.get() == &g->transform()) {
                continue;
            }
            out << (first ? "" : " ") << c->TypeName();
            first = false;
        }
        out << "]";
        if (auto* rt = dynamic_cast<RectTransform*>(&g->transform())) {
            auto c = rt->GetWorldCorners();
            char buffer[96];
            // c[0] and c[2] are opposite corners, so their difference is the size: (480, 132) and
            // (800, 228) print as (480, 132, 320 x 96). The buffer size bounds the write, and
            // longer output would be cut.
            std::snprintf(buffer, sizeof buffer, " (%.0f, %.0f, %.0f x %.0f)", c[0].x, c[0].y,
                          c[2].x - c[0].x, c[2].y - c[0].y);
            out << buffer;
        }
        out << "\n";
    }
    return out.str();
}

void UIDriver::Send(PointerPhase phase, Vec2 position, bool pressed) {
    PointerEvent e;
    e.pointerId = kPointerId;
    e.phase = phase;
    e.position = position;
    e.pressed = pressed;
    EventSystem::Of(m_scene).ProcessEvent(e);
}

void UIDriver::Tap(Vec2 point) {
    Send(PointerPhase::Began, point, true);
    Send(PointerPhase::Ended, point, false);
}

void UIDriver::Drag(Vec2 from, Vec2 delta, int steps) {
    // Zero or negative steps become one, which keeps the division below defined and sends at least
    // one move.
    steps = std::max(1, steps);
    Send(PointerPhase::Began, from, true);
    for (int i = 1; i <= steps; ++i) {
        // Each point is computed from the start rather than added to the last one, so rounding
        // does not build up. A delta of (0, 100) in 5 steps gives offsets 20, 40, 60, 80 and 100,
        // and the release follows at the end point.
        Send(PointerPhase::Moved, from + delta * (static_cast<float>(i) / static_cast<float>(steps)), true);
    }
    Send(PointerPhase::Ended, from + delta, false);
}

bool UIDriver::Press(std::string_view name, const GameObject* root) {
    GameObject* target = Find(name, root);
    if (!target) {
        Log::Error("UIDriver: no active UI object \"" + std::string(name) + "\" to press");
        return false;
    }
    EventSystem& es = EventSystem::Of(m_scene);
    GameObject* handler = EventSystem::GetEventHandler<IPointerClickHandler>(target);
    Vec2 point = ScreenCenter(*target);
    // Taken before the tap, which may change what lies under the point; it serves to word the
    // failure below.
    RaycastResult top = es.RaycastTop(point);
    // Asked before the tap: a click may hide its own button (a page's "next").
    auto* selectable = handler ? handler->GetComponent<Selectable>() : nullptr;
    const bool interactable = !selectable || selectable->IsInteractable();
    // lastClicked may still name this handler from an earlier click, so the count must also rise
    // for the tap to be credited.
    std::uint64_t before = es.clickCount();
    Tap(point);
    bool clicked = es.clickCount() > before && handler && es.lastClicked() == handler;
    if (clicked) {
        // A click counted on a control that was not interactable beforehand is reported as a
        // failure.
        if (!interactable) {
            Log::Error("UIDriver: \"" + PathOf(*target) + "\" is not interactable");
            return false;
        }
        return true;
    }
    // A missing handler is named first, because uncovering the object would not help then.
    std::string reason = !handler         ? "has no click handler"
                         : top.gameObject ? "is covered by \"" + PathOf(*top.gameObject) + "\""
                                          : "is not hit by a pointer there (no raycast target or raycaster)";
    Log::Error("UIDriver: \"" + PathOf(*target) + "\" " + reason);
    return false;
}

bool UIDriver::Swipe(std::string_view name, Vec2 pixels, int steps, const GameObject* root) {
    GameObject* target = Find(name, root);
    if (!target) {
        Log::Error("UIDriver: no active UI object \"" + std::string(name) + "\" to swipe");
        return false;
    }
    // The result tells that the object was found and the drag sent, not that anything scrolled.
    Drag(ScreenCenter(*target), pixels, steps);
    return true;
}

bool UIDriver::Scroll(std::string_view name, Vec2 steps, const GameObject* root) {
    GameObject* target = Find(name, root);
    if (!target) {
        Log::Error("UIDriver: no active UI object \"" + std::string(name) + "\" to scroll");
        return false;
    }
    return EventSystem::Of(m_scene).Scroll(ScreenCenter(*target), steps);
}

bool UIDriver::Type(std::string_view name, std::string_view text, bool submit, const GameObject* root) {
    GameObject* target = Find(name, root);
    // A missing object and an object without an InputField end in the same error.
    InputField* field = target ? target->GetComponent<InputField>() : nullptr;
    if (!field) {
        Log::Error("UIDriver: no active input field \"" + std::string(name) + "\"");
        return false;
    }
    // A field that already has the focus is not tapped again; otherwise the check after the tap
    // catches one that did not receive it.
    if (!field->isFocused()) {
        Tap(ScreenCenter(*target));
    }
    if (!field->isFocused()) {
        Log::Error("UIDriver: input field \"" + PathOf(*target) + "\" did not take the focus");
        return false;
    }
    field->Insert(text);
    // The focus is tested again in case inserting the text has already ended the edit.
    if (submit && field->isFocused()) {
        field->DeactivateInputField();
    }
    return true;
}

} // namespace engine
