#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class FieldVisitor;
class RectTransform;

/// A scroll view: drags move `content` inside `viewport` (its own rectangle by default) along the
/// enabled axes, in canvas units.
///
/// - Elastic: content may be pulled past its bounds with growing resistance (rubber band) and
///   springs back over about `elasticity` seconds when released.
/// - Clamped: content never leaves its bounds.
/// - Unrestricted: no bounds.
/// With inertia a released content keeps the drag's velocity (units per second), multiplied by
/// decelerationRate every second, and stops below 1 unit per second. Times are real (unscaled)
/// seconds; the movement runs in LateUpdate. onValueChanged gets normalizedPosition whenever the
/// content or the bounds moved. Content bounds are those of the content's rectangle.
///
/// The scroll view is a drag handler: a drag that starts on a button inside it scrolls (the
/// button gets its up and no click). Other components on the same object receive the same drag
/// events (the game's paged lists implement IBeginDragHandler, IDragHandler, IEndDragHandler).
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    ENGINE_COMPONENT(ScrollRect)

public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect() = default;
    /// Copies the authored fields.
    ScrollRect(const ScrollRect& other);

    RectTransform* content() const { return m_content.Get(); }
    void SetContent(RectTransform* content);
    /// The visible area (null: the scroll view's own rectangle).
    RectTransform* viewport() const { return m_viewport.Get(); }
    void SetViewport(RectTransform* viewport) { m_viewport = viewport; }
    bool horizontal() const { return m_horizontal; }
    void SetHorizontal(bool on) { m_horizontal = on; }
    bool vertical() const { return m_vertical; }
    void SetVertical(bool on) { m_vertical = on; }
    MovementType movementType() const { return m_movementType; }
    void SetMovementType(MovementType type) { m_movementType = type; }
    /// Seconds of the spring back (Elastic).
    float elasticity() const { return m_elasticity; }
    void SetElasticity(float seconds) { m_elasticity = seconds < 0 ? 0 : seconds; }
    bool inertia() const { return m_inertia; }
    void SetInertia(bool on) { m_inertia = on; }
    /// Fraction of the velocity left after one second (0..1).
    float decelerationRate() const { return m_decelerationRate; }
    void SetDecelerationRate(float rate);
    /// Wheel factor: one wheel step moves the content by scrollSensitivity x 20 canvas units.
    float scrollSensitivity() const { return m_scrollSensitivity; }
    void SetScrollSensitivity(float s) { m_scrollSensitivity = s; }

    /// Content speed in canvas units per second.
    Vec2 velocity() const { return m_velocity; }
    void SetVelocity(Vec2 v) { m_velocity = v; }
    /// Stops the inertia.
    void StopMovement() { m_velocity = {}; }
    /// True while a drag moves the content.
    bool IsDragging() const { return m_dragging; }

    /// Scroll position 0..1 per axis: x 0 left edge shown, 1 right edge; y 0 bottom, 1 top.
    Vec2 normalizedPosition();
    void SetNormalizedPosition(Vec2 position);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);

    UIEvent<Vec2> onValueChanged;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    /// Moves by scrollDelta x scrollSensitivity x 20 units (y > 0 moves the content down, showing
    /// what is above).
    void OnScroll(PointerEventData& eventData) override;

    /// content, viewport, horizontal, vertical, movementType, elasticity, inertia,
    /// decelerationRate, scrollSensitivity.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 Size() const { return max - min; }
        Vec2 Center() const { return (min + max) * 0.5f; }
    };
    RectTransform* ViewRect() const;
    void UpdateBounds();
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentAnchoredPosition(Vec2 position);
    void SetNormalizedAxis(float value, int axis);
    float NormalizedAxis(int axis);
    bool ScreenToViewLocal(Vec2 screen, Vec2& local) const;
    void UpdatePrevData();
    static float RubberDelta(float overStretching, float viewSize);

    Ref<RectTransform> m_content;
    Ref<RectTransform> m_viewport;
    bool m_horizontal = true;
    bool m_vertical = true;
    MovementType m_movementType = MovementType::Elastic;
    float m_elasticity = 0.1f;
    bool m_inertia = true;
    float m_decelerationRate = 0.135f;
    float m_scrollSensitivity = 1.0f;

    Vec2 m_velocity{};
    bool m_dragging = false;
    int m_dragPointer = 0;
    Vec2 m_pointerStartLocal{};
    Vec2 m_contentStartPosition{};
    Bounds m_viewBounds{}, m_contentBounds{};
    Bounds m_prevViewBounds{}, m_prevContentBounds{};
    Vec2 m_prevPosition{};
    bool m_hasPrev = false;
};

} // namespace engine
