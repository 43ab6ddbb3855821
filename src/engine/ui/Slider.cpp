/*
 * Keeps a number within a range, shows it by moving a fill and a handle, and lets a pointer change
 * it. A pointer position becomes a share of the track in UpdateDrag, then a value in
 * SetNormalizedValue, and ends in Set, which limits it, stores it, updates the visuals and
 * notifies. The visuals are set through anchors, as fractions of the parent, so they hold when the
 * parent is resized. Press and hover handling comes from Selectable.
 */
#include "engine/ui/Slider.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// The point of the screen (pixels, bottom-left) in the local space of `rt`.
Vec2 ScreenToLocal(const RectTransform& rt, Vec2 screen) {
    // Uses the rectangle's own depth, so the point lies in its plane before it is transformed.
    return rt.InverseTransformPoint({screen.x, screen.y, rt.Position().z}).xy();
}

bool Contains(const RectTransform& rt, Vec2 screen) {
    Vec2 p = ScreenToLocal(rt, screen);
    Rect r = rt.rect();
    return p.x >= r.x && p.x <= r.Right() && p.y >= r.y && p.y <= r.Bottom();
}

float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

} // namespace

Slider::Slider(const Slider& other)
    : Selectable(other), m_fillRect(other.m_fillRect), m_handleRect(other.m_handleRect),
      m_direction(other.m_direction), m_minValue(other.m_minValue), m_maxValue(other.m_maxValue),
      m_wholeNumbers(other.m_wholeNumbers), m_value(other.m_value) {}

RectTransform* Slider::fillRect() const {
    return m_fillRect.Get();
}
void Slider::SetFillRect(RectTransform* rect) {
    m_fillRect = rect;
    UpdateVisuals();
}
RectTransform* Slider::handleRect() const {
    return m_handleRect.Get();
}
void Slider::SetHandleRect(RectTransform* rect) {
    m_handleRect = rect;
    UpdateVisuals();
}

// The index for At: 0 is x, 1 is y.
int Slider::Axis() const {
    return m_direction == Direction::LeftToRight || m_direction == Direction::RightToLeft ? 0 : 1;
}

bool Slider::Reversed() const {
    return m_direction == Direction::RightToLeft || m_direction == Direction::TopToBottom;
}

// Sorting the limits keeps std::clamp valid when the minimum is above the maximum. A non-finite
// value becomes m_minValue. With whole numbers in 0..10, 3.6 gives 4.
float Slider::ClampValue(float v) const {
    if (!std::isfinite(v)) {
        v = m_minValue;
    }
    float lo = std::min(m_minValue, m_maxValue), hi = std::max(m_minValue, m_maxValue);
    v = std::clamp(v, lo, hi);
    return m_wholeNumbers ? std::round(v) : v;
}

float Slider::value() const {
    // Limited again on reading, because VisitFields can leave a raw number in m_value until
    // OnEnable.
    return ClampValue(m_value);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    v = ClampValue(v);
    if (v == m_value) {
        // The same value can still need new visuals: at value 5, raising the maximum from 10 to 20
        // moves the handle from 0.5 to 0.25. No event is raised, as the value is unchanged.
        UpdateVisuals();
        return;
    }
    m_value = v;
    // Value and visuals are both up to date before listeners run.
    UpdateVisuals();
    if (notify) {
        onValueChanged.Invoke(m_value);
    }
}

void Slider::SetMinValue(float v) {
    m_minValue = std::isfinite(v) ? v : 0.0f;
    // Applies the new limit to the current value and notifies only if that changes it.
    Set(m_value, true);
}
void Slider::SetMaxValue(float v) {
    m_maxValue = std::isfinite(v) ? v : 1.0f;
    Set(m_value, true);
}
void Slider::SetWholeNumbers(bool whole) {
    m_wholeNumbers = whole;
    Set(m_value, true);
}

float Slider::normalizedValue() const {
    // An empty range has no meaningful share; returning 0 avoids dividing by almost nothing.
    if (std::fabs(m_maxValue - m_minValue) < 1e-6f) {
        return 0;
    }
    // Also works for a reversed range: from 10 to 0, value 7.5 gives -2.5 / -10 = 0.25.
    return std::clamp((value() - m_minValue) / (m_maxValue - m_minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) {
    n = std::clamp(std::isfinite(n) ? n : 0.0f, 0.0f, 1.0f);
    SetValue(m_minValue + (m_maxValue - m_minValue) * n);
}

void Slider::SetDirection(Direction d) {
    m_direction = d;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int axis = Axis();
    float n = normalizedValue();
    if (RectTransform* fill = m_fillRect.Get()) {
        Vec2 anchorMin{0, 0}, anchorMax{1, 1};
        auto* image = fill->gameObject().GetComponent<Image>();
        // A filled image draws the share itself, so its rectangle keeps the full track.
        if (image && image->type() == Image::Type::Filled) {
            image->SetFillAmount(n);
        } else if (Reversed()) {
            // The fill grows from the far end: at n = 0.25 it spans 0.75 to 1.
            At(anchorMin, axis) = 1 - n;
        } else {
            At(anchorMax, axis) = n;
        }
        // Anchors are written only when they differ, to avoid needless layout changes.
        if (!(fill->AnchorMin() == anchorMin && fill->AnchorMax() == anchorMax)) {
            fill->SetAnchors(anchorMin, anchorMax);
        }
    }
    if (RectTransform* handle = m_handleRect.Get()) {
        Vec2 anchorMin{0, 0}, anchorMax{1, 1};
        // Both anchors meet at one point along the axis, so the handle moves without stretching;
        // across the axis it spans the parent.
        At(anchorMin, axis) = At(anchorMax, axis) = Reversed() ? 1 - n : n;
        if (!(handle->AnchorMin() == anchorMin && handle->AnchorMax() == anchorMax)) {
            handle->SetAnchors(anchorMin, anchorMax);
        }
    }
}

// The track is the parent of the handle, or of the fill when there is no handle with a
// RectTransform parent. Null means that dragging has no effect.
RectTransform* Slider::Area() const {
    for (RectTransform* part : {m_handleRect.Get(), m_fillRect.Get()}) {
        if (part) {
            if (auto* parent = dynamic_cast<RectTransform*>(part->Parent())) {
                return parent;
            }
        }
    }
    return nullptr;
}

void Slider::UpdateDrag(Vec2 screen) {
    RectTransform* area = Area();
    if (!area) {
        return;
    }
    int axis = Axis();
    Rect r = area->rect();
    float size = axis == 0 ? r.w : r.h;
    if (size <= 0) {
        return;
    }
    // Measured from the track's lower-left corner, less the grab offset. On a track with x = -100
    // and width 200, a local x of 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
    Vec2 local = ScreenToLocal(*area, screen) - Vec2{r.x, r.y} - m_grabOffset;
    float n = std::clamp(At(local, axis) / size, 0.0f, 1.0f);
    SetNormalizedValue(Reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (!IsInteractable()) {
        return;
    }
    // Clears the previous grab, which would otherwise shift a press on the track.
    m_grabOffset = {};
    RectTransform* handle = m_handleRect.Get();
    if (handle && Contains(*handle, eventData.position)) {
        // Grabbing the handle keeps it under the finger where it was grabbed.
        m_grabOffset = ScreenToLocal(*handle, eventData.position);
    } else {
        // A press beside the handle jumps to that point, while a press on it leaves the value
        // alone until the pointer moves.
        UpdateDrag(eventData.position);
    }
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) {
    eventData.useDragThreshold = false; // the value follows the finger at once
}

void Slider::OnDrag(PointerEventData& eventData) {
    // Checked on every event, as the control can be disabled in the middle of a drag.
    if (IsInteractable()) {
        UpdateDrag(eventData.position);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Stored directly instead of through Set, so correcting a visited value raises no event.
    m_value = ClampValue(m_value);
    UpdateVisuals();
}

void Slider::VisitFields(FieldVisitor& visitor) {
    // The base class visits its own fields first, then the slider adds its own.
    Selectable::VisitFields(visitor);
    Field(visitor, "fillRect", m_fillRect);
    Field(visitor, "handleRect", m_handleRect);
    Field(visitor, "direction", m_direction);
    Field(visitor, "minValue", m_minValue);
    Field(visitor, "maxValue", m_maxValue);
    Field(visitor, "wholeNumbers", m_wholeNumbers);
    Field(visitor, "value", m_value);
}

} // namespace engine
