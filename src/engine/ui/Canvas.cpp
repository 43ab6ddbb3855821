/*
 * Finds a canvas's place among its ancestors and keeps it registered with the scene's CanvasSystem
 * while enabled. Root, sorting canvas and scale are looked up by walking the parents on each call,
 * so moving or disabling a canvas above needs no bookkeeping here. A root canvas also drives the
 * frame: its Update hooks up rendering and hands the pointers to the EventSystem.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

// The scale factor and render order are left at their defaults, since layout and sorting work them
// out for each canvas.
Canvas::Canvas(const Canvas& other)
    : Component(other), m_renderMode(other.m_renderMode), m_overrideSorting(other.m_overrideSorting),
      m_sortingOrder(other.m_sortingOrder) {}

bool Canvas::isRootCanvas() const {
    for (const GameObject* g = gameObject().parent(); g; g = g->parent()) {
        if (Canvas* c = g->GetComponent<Canvas>(); c && c->enabled()) {
            return false;
        }
    }
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (const GameObject* g = gameObject().parent(); g; g = g->parent()) {
        if (Canvas* c = g->GetComponent<Canvas>(); c && c->enabled()) {
            // The walk goes on after a hit, so the topmost enabled canvas wins, not the nearest.
            root = c;
        }
    }
    return root;
}

Canvas* Canvas::SortingCanvas() const {
    if (m_overrideSorting) {
        return const_cast<Canvas*>(this);
    }
    for (const GameObject* g = gameObject().parent(); g; g = g->parent()) {
        if (Canvas* c = g->GetComponent<Canvas>(); c && c->enabled() && c->IsSortingCanvas()) {
            return c;
        }
    }
    return const_cast<Canvas*>(this);
}

float Canvas::scaleFactor() const {
    Canvas* root = rootCanvas();
    return root->m_scaleFactor;
}

void Canvas::SetScaleFactor(float factor) {
    // The lower limit keeps the layout's division of the screen size by this factor finite.
    m_scaleFactor = std::max(factor, 1e-4f);
}

float Canvas::referencePixelsPerUnit() const {
    if (auto* scaler = rootCanvas()->GetComponent<CanvasScaler>()) {
        return scaler->referencePixelsPerUnit();
    }
    return 100.0f;
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(&transform());
}

void Canvas::OnEnable() {
    if (Scene* scene = gameObject().scene()) {
        CanvasSystem::Of(*scene).Register(*this);
    }
}

void Canvas::OnDisable() {
    // GetService, not Of: while the scene is torn down nothing new is made.
    if (Scene* scene = gameObject().scene()) {
        if (auto* system = scene->GetService<CanvasSystem>()) {
            system->Unregister(*this);
        }
    }
    m_renderOrder = -1;
}

void Canvas::Update() {
    if (Scene* scene = gameObject().scene(); scene && isRootCanvas()) {
        // Also hooks a render system added after the canvases were enabled.
        CanvasSystem::Of(*scene);
        EventSystem::Of(*scene).ProcessFrame();
    }
}

void Canvas::VisitFields(FieldVisitor& visitor) {
    Field(visitor, "renderMode", m_renderMode);
    Field(visitor, "overrideSorting", m_overrideSorting);
    Field(visitor, "sortingOrder", m_sortingOrder);
}

} // namespace engine
