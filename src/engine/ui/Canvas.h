#pragma once

#include "engine/core/Component.h"

#include <string_view>

namespace engine {

class FieldVisitor;
class RectTransform;

/// How a canvas is placed. Both are drawn over the world cameras in screen space; the camera
/// form is accepted for templates authored that way (its depth axis is ignored).
enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };

/// The area a tree of UI elements is drawn in: screen space, over every world camera, through
/// RenderSystem::AddOverlay (see CanvasSystem). A root canvas (no enabled canvas above it) covers
/// the screen: its RectTransform is sized and scaled each frame from the screen size and the
/// CanvasScaler on its object, so canvas units times scaleFactor() are screen pixels and world
/// positions under it are screen pixels (bottom-left origin, y up). A root canvas should be a root
/// of the scene (its parents' transforms are not undone).
///
/// Drawing order: root canvases and nested canvases with overrideSorting are "sorting canvases",
/// drawn by sortingOrder (lower first), equal orders in hierarchy order (earlier first). A nested
/// canvas without overrideSorting draws inside its parent's order. Within a canvas, elements draw
/// in hierarchy order (depth first; later siblings on top). Pointer rays see the same order,
/// top-most first, and only graphics whose nearest canvas has an enabled GraphicRaycaster.
///
/// UI objects are on layer 5 (kLayer).
class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)

public:
    /// The layer of UI objects.
    static constexpr int kLayer = 5;

    Canvas() = default;
    Canvas(const Canvas& other);

    RenderMode renderMode() const { return m_renderMode; }
    void SetRenderMode(RenderMode mode) { m_renderMode = mode; }
    /// A nested canvas that sorts on its own (with sortingOrder) instead of inside its parent.
    bool overrideSorting() const { return m_overrideSorting; }
    void SetOverrideSorting(bool value) { m_overrideSorting = value; }
    /// Drawing order among sorting canvases (higher on top). Applies to root canvases and to
    /// nested ones with overrideSorting.
    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    /// True when no enabled canvas lies above this one.
    bool isRootCanvas() const;
    /// The root canvas this one belongs to (itself when root).
    Canvas* rootCanvas() const;
    /// True when this canvas sorts on its own: a root canvas, or overrideSorting.
    bool IsSortingCanvas() const { return isRootCanvas() || m_overrideSorting; }
    /// The sorting canvas whose order this one's elements draw in.
    Canvas* SortingCanvas() const;
    /// Canvas units to screen pixels: the root canvas's factor (set from its CanvasScaler, else 1).
    float scaleFactor() const;
    /// Used by the scaler and the layout (root canvases only; at least 1e-4).
    void SetScaleFactor(float factor);
    /// Sprite pixels per canvas unit at scale 1 (the scaler's value; 100 by default).
    float referencePixelsPerUnit() const;
    /// Position among the sorting canvases in the last drawing order (-1: not drawn yet).
    int renderOrder() const { return m_renderOrder; }

    /// The RectTransform of the canvas's object (null for a plain transform: nothing is drawn).
    RectTransform* rectTransform() const;

    /// Lists renderMode, overrideSorting and sortingOrder.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// A root canvas lets the event system handle this frame's pointers (once per frame).
    void Update() override;

private:
    friend class CanvasSystem;

    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    bool m_overrideSorting = false;
    int m_sortingOrder = 0;

    float m_scaleFactor = 1.0f;
    int m_renderOrder = -1;
};

} // namespace engine
