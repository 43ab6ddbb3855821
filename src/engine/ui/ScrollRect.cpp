/*
 * Scrolls a content rectangle under a view rectangle in response to drags, the wheel, inertia and
 * a spring. UpdateBounds measures both rectangles in the view's local space, and CalculateOffset
 * reads those stored boxes, so the boxes must be fresh before an offset is asked for. Drag and
 * wheel handlers move the content at once. LateUpdate adds the glide or spring when no drag is
 * active, and derives the release velocity from the movement while one is. It then compares
 * position and bounds with the last snapshot and raises onValueChanged when they differ.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

/// A critically damped spring towards `target` (the classic game smoothing), in units and seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when the elasticity is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // A rational approximation of exp(-x) that stays stable for long frames. With smoothTime 0.1
    // and dt 0.02, omega is 20, x is 0.4 and e about 0.670; content at rest 100 units from the
    // target is then about 93.8 units away after this step.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float goal = target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step reached or crossed the target from either side. Landing exactly on it
    // with zero velocity prevents oscillation. The division needs dt > 0, which LateUpdate checks
    // before it calls.
    if ((goal - current > 0) == (out > goal)) {
        out = goal;
        velocity = (out - goal) / dt;
    }
    return out;
}

} // namespace

// Velocity, drag state, bounds and the snapshot keep their defaults, so a copy made in the middle
// of a drag starts at rest.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Component(other), m_content(other.m_content), m_viewport(other.m_viewport),
      m_horizontal(other.m_horizontal), m_vertical(other.m_vertical), m_movementType(other.m_movementType),
      m_elasticity(other.m_elasticity), m_inertia(other.m_inertia),
      m_decelerationRate(other.m_decelerationRate), m_scrollSensitivity(other.m_scrollSensitivity) {}

void ScrollRect::SetContent(RectTransform* content) {
    m_content = content;
    // The old snapshot belongs to other content. Dropping it keeps the jump between the two from
    // being taken for drag velocity or reported as a scroll.
    m_hasPrev = false;
}

void ScrollRect::SetDecelerationRate(float rate) {
    // NaN would pass through std::clamp and spread into the velocity, so non-finite input is
    // replaced first.
    m_decelerationRate = std::clamp(std::isfinite(rate) ? rate : 0.135f, 0.0f, 1.0f);
}

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = m_viewport.Get()) {
        return v;
    }
    // Null when the object has no RectTransform; callers must check.
    return dynamic_cast<RectTransform*>(&transform());
}

// Refreshes both boxes in the view's local space. Without a view the previous boxes stay; without
// content its box becomes empty.
void ScrollRect::UpdateBounds() {
    RectTransform* view = ViewRect();
    RectTransform* content = m_content.Get();
    if (!view) {
        return;
    }
    Rect vr = view->rect();
    m_viewBounds = {{vr.x, vr.y}, {vr.Right(), vr.Bottom()}};
    if (!content) {
        m_contentBounds = {};
        return;
    }
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 hi{-lo.x, -lo.y};
    // Each corner goes through world space into the view's space, so the box also encloses content
    // that is scaled or rotated relative to the view.
    for (const Vec3& w : content->GetWorldCorners()) {
        Vec2 p = view->InverseTransformPoint(w).xy();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Content smaller than the view counts as the view's size, grown around its pivot.
    Vec2 size = hi - lo, centre = (lo + hi) * 0.5f;
    Vec2 excess = m_viewBounds.Size() - size;
    Vec2 pivot = content->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        if (At(excess, axis) > 0) {
            // Keeps the pivot's side in place. For a view of -50..50 and content of 10..50 with
            // pivot 1, excess is 60, the centre moves from 30 to 0 and the box becomes -50..50:
            // the top edge stays and the growth goes downwards. With pivot 0.5 the centre does not
            // move.
            At(centre, axis) -= At(excess, axis) * (At(pivot, axis) - 0.5f);
            At(size, axis) = At(m_viewBounds.Size(), axis);
        }
    }
    m_contentBounds = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the correction that closes a gap at the view's edge if the content moved by `delta`, and
// zero on a disabled axis. For a view of 0..100 and content of -50..150, a delta of 70 gives
// 20..220 and an offset of -20, so only 50 of the move remains.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset{};
    if (m_movementType == MovementType::Unrestricted) {
        return offset;
    }
    Vec2 lo = m_contentBounds.min, hi = m_contentBounds.max;
    if (m_horizontal) {
        lo.x += delta.x;
        hi.x += delta.x;
        float maxOffset = m_viewBounds.max.x - hi.x, minOffset = m_viewBounds.min.x - lo.x;
        // UpdateBounds makes the content at least as large as the view, so only one side can show
        // a real gap. The small tolerance keeps rounding noise from starting a correction.
        if (minOffset < -0.001f) {
            offset.x = minOffset;
        } else if (maxOffset > 0.001f) {
            offset.x = maxOffset;
        }
    }
    if (m_vertical) {
        lo.y += delta.y;
        hi.y += delta.y;
        float maxOffset = m_viewBounds.max.y - hi.y, minOffset = m_viewBounds.min.y - lo.y;
        if (maxOffset > 0.001f) {
            offset.y = maxOffset;
        } else if (minOffset < -0.001f) {
            offset.y = minOffset;
        }
    }
    return offset;
}

// Maps the distance pulled past the edge to the distance shown, keeping the sign. The result
// approaches viewSize but stays below it: 100 units in a 200 unit view give k = 1 - 1/1.275, about
// 0.216, so the content shows about 43 units past the edge.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) {
        return 0;
    }
    float k = 1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f);
    return k * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
    RectTransform* content = m_content.Get();
    if (!content) {
        return;
    }
    Vec2 current = content->AnchoredPosition();
    // Callers compute both axes; the lock on a disabled axis is applied here.
    if (!m_horizontal) {
        position.x = current.x;
    }
    if (!m_vertical) {
        position.y = current.y;
    }
    if (!(position == current)) {
        content->SetAnchoredPosition(position);
        // LateUpdate compares the bounds after moving the content, so they must match the new
        // position.
        UpdateBounds();
    }
}

bool ScrollRect::ScreenToViewLocal(Vec2 screen, Vec2& local) const {
    RectTransform* view = ViewRect();
    if (!view) {
        return false;
    }
    local = view->InverseTransformPoint({screen.x, screen.y, view->Position().z}).xy();
    // Refusing a non-finite point keeps it from starting a drag or reaching the content's
    // position.
    return std::isfinite(local.x) && std::isfinite(local.y);
}

// ---- Drag ------------------------------------------------------------------------------------

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    (void)eventData;
    // A press stops content that is still gliding, even if no drag follows.
    m_velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    // The first pointer owns the drag; a second one cannot restart it from another point.
    if (!m_content || m_dragging) {
        return;
    }
    UpdateBounds();
    // From the press, not from where the threshold was passed: the content stays under the finger.
    if (!ScreenToViewLocal(eventData.pressPosition, m_pointerStartLocal)) {
        return;
    }
    m_contentStartPosition = m_content->AnchoredPosition();
    m_dragging = true;
    m_dragPointer = eventData.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    RectTransform* content = m_content.Get();
    if (!m_dragging || !content || eventData.pointerId != m_dragPointer) {
        return;
    }
    Vec2 local;
    if (!ScreenToViewLocal(eventData.position, local)) {
        return;
    }
    UpdateBounds();
    // Measured from the start of the drag instead of adding up steps, so the resistance applied
    // below does not accumulate from one event to the next.
    Vec2 position = m_contentStartPosition + (local - m_pointerStartLocal);
    // The bounds were measured at the current position, so the offset needs the move relative to
    // that, not to the drag's start.
    Vec2 offset = CalculateOffset(position - content->AnchoredPosition());
    // This puts the content exactly at the edge. For Elastic, the reduced overshoot is then given
    // back.
    position += offset;
    if (m_movementType == MovementType::Elastic) {
        // Past the bounds the content follows the finger less and less (a rubber band).
        if (offset.x != 0) {
            position.x -= RubberDelta(offset.x, m_viewBounds.Size().x);
        }
        if (offset.y != 0) {
            position.y -= RubberDelta(offset.y, m_viewBounds.Size().y);
        }
    }
    SetContentAnchoredPosition(position);
}

// The velocity is left alone, as LateUpdate uses it for the glide after release.
void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.pointerId == m_dragPointer) {
        m_dragging = false;
    }
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    RectTransform* content = m_content.Get();
    if (!content) {
        return;
    }
    UpdateBounds();
    Vec2 delta = eventData.scrollDelta;
    delta.y = -delta.y; // wheel up shows what is above: the content moves down
    // With a single enabled axis the stronger wheel component drives it, so an ordinary vertical
    // wheel also scrolls a horizontal list. The y sign is already flipped here: a step of (0, 1)
    // at sensitivity 1 moves such a list by x = -20.
    if (m_vertical && !m_horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) {
            delta.y = delta.x;
        }
        delta.x = 0;
    }
    if (m_horizontal && !m_vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) {
            delta.x = delta.y;
        }
        delta.y = 0;
    }
    Vec2 position = content->AnchoredPosition() + delta * (m_scrollSensitivity * 20.0f);
    // Elastic content may overshoot here, and LateUpdate springs it back.
    if (m_movementType == MovementType::Clamped) {
        position += CalculateOffset(position - content->AnchoredPosition());
    }
    SetContentAnchoredPosition(position);
}

// ---- Motion ----------------------------------------------------------------------------------

void ScrollRect::LateUpdate() {
    RectTransform* content = m_content.Get();
    if (!content) {
        return;
    }
    UpdateBounds();
    float dt = Time::UnscaledDeltaTime();
    // With no time passed, motion is skipped and nothing is divided by zero, but the change check
    // below still runs.
    if (dt > 0) {
        Vec2 offset = CalculateOffset({});
        // During a drag OnDrag alone decides the position; the spring would pull against the
        // finger.
        if (!m_dragging && (!(offset == Vec2{}) || !(m_velocity == Vec2{}))) {
            Vec2 position = content->AnchoredPosition();
            for (int axis = 0; axis < 2; ++axis) {
                if (m_movementType == MovementType::Elastic && At(offset, axis) != 0) {
                    float speed = At(m_velocity, axis);
                    // The target is the current position plus the offset, which is the place where
                    // the gap is closed.
                    At(position, axis) = SmoothDamp(At(content->AnchoredPosition(), axis),
                                                    At(content->AnchoredPosition(), axis) + At(offset, axis),
                                                    speed, m_elasticity, dt);
                    if (std::fabs(speed) < 1) {
                        speed = 0;
                    }
                    At(m_velocity, axis) = speed;
                } else if (m_inertia) {
                    // The power makes the decay independent of frame rate. At rate 0.135, a speed
                    // of 1000 falls to about 367 after half a second, however many frames that
                    // took.
                    At(m_velocity, axis) *= std::pow(m_decelerationRate, dt);
                    if (std::fabs(At(m_velocity, axis)) < 1) {
                        At(m_velocity, axis) = 0;
                    }
                    At(position, axis) += At(m_velocity, axis) * dt;
                } else {
                    At(m_velocity, axis) = 0;
                }
            }
            if (m_movementType == MovementType::Clamped) {
                position += CalculateOffset(position - content->AnchoredPosition());
            }
            SetContentAnchoredPosition(position);
        }
        if (m_dragging && m_inertia && m_hasPrev) {
            Vec2 now = (content->AnchoredPosition() - m_prevPosition) * (1.0f / dt);
            // Blends in part of this frame's speed, 20% at dt 0.02, so a single uneven frame does
            // not decide the release speed. From 0.1 seconds on, the new speed replaces the old
            // one.
            m_velocity = Vec2::Lerp(m_velocity, now, std::min(1.0f, dt * 10.0f));
        }
    }
    auto same = [](const Bounds& a, const Bounds& b) { return a.min == b.min && a.max == b.max; };
    // Comparing results catches every cause of movement, including layout changes and code that
    // moves the content directly.
    if (!m_hasPrev || !same(m_viewBounds, m_prevViewBounds) || !same(m_contentBounds, m_prevContentBounds) ||
        !(content->AnchoredPosition() == m_prevPosition)) {
        // Must be read before UpdatePrevData sets m_hasPrev. The first snapshot is only a baseline
        // and raises no event.
        bool first = !m_hasPrev;
        // Taken before the listeners run, so content moved by a listener counts as a new change in
        // the next LateUpdate.
        UpdatePrevData();
        if (!first) {
            onValueChanged.Invoke(normalizedPosition());
        }
    }
}

void ScrollRect::UpdatePrevData() {
    if (RectTransform* content = m_content.Get()) {
        m_prevPosition = content->AnchoredPosition();
    }
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
    m_hasPrev = true;
}

// ---- Normalised position ---------------------------------------------------------------------

float ScrollRect::NormalizedAxis(int axis) {
    UpdateBounds();
    float content = At(m_contentBounds.Size(), axis), view = At(m_viewBounds.Size(), axis);
    float viewMin = At(m_viewBounds.min, axis), contentMin = At(m_contentBounds.min, axis);
    // Nothing is hidden, so there is no range to divide by; the answer is just one end or the
    // other.
    if (content <= view + 1e-4f) {
        return viewMin > contentMin ? 1.0f : 0.0f;
    }
    // A view of 0..100 over content of -50..150 gives 50 / 100 = 0.5. Not clamped: content pulled
    // past an edge gives a value below 0 or above 1.
    return (viewMin - contentMin) / (content - view);
}

void ScrollRect::SetNormalizedAxis(float value, int axis) {
    RectTransform* content = m_content.Get();
    if (!content || !std::isfinite(value)) {
        return;
    }
    UpdateBounds();
    float hidden = At(m_contentBounds.Size(), axis) - At(m_viewBounds.Size(), axis);
    // The inverse of NormalizedAxis: with 100 units hidden and a view starting at 0, value 0.5
    // puts the content's lower edge at -50.
    float wantedMin = At(m_viewBounds.min, axis) - value * hidden;
    Vec2 position = content->AnchoredPosition();
    float next = At(position, axis) + wantedMin - At(m_contentBounds.min, axis);
    if (std::fabs(At(position, axis) - next) > 0.01f) {
        At(position, axis) = next;
        // Writes to the content directly, so code can also position an axis that is disabled for
        // the user.
        content->SetAnchoredPosition(position);
        // Otherwise a running glide would carry the content away from the requested place.
        At(m_velocity, axis) = 0;
        UpdateBounds();
    }
}

Vec2 ScrollRect::normalizedPosition() {
    return {NormalizedAxis(0), NormalizedAxis(1)};
}
void ScrollRect::SetNormalizedPosition(Vec2 position) {
    SetNormalizedAxis(position.x, 0);
    SetNormalizedAxis(position.y, 1);
}
float ScrollRect::horizontalNormalizedPosition() {
    return NormalizedAxis(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedAxis(value, 0);
}
float ScrollRect::verticalNormalizedPosition() {
    return NormalizedAxis(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedAxis(value, 1);
}

void ScrollRect::OnEnable() {
    // Movement that happened while disabled becomes the new baseline and is not reported.
    m_hasPrev = false;
}

void ScrollRect::OnDisable() {
    // Later drag events of the same pointer are ignored until a new drag begins.
    m_dragging = false;
    m_velocity = {};
}

void ScrollRect::VisitFields(FieldVisitor& visitor) {
    Field(visitor, "content", m_content);
    Field(visitor, "viewport", m_viewport);
    Field(visitor, "horizontal", m_horizontal);
    Field(visitor, "vertical", m_vertical);
    Field(visitor, "movementType", m_movementType);
    Field(visitor, "elasticity", m_elasticity);
    Field(visitor, "inertia", m_inertia);
    Field(visitor, "decelerationRate", m_decelerationRate);
    Field(visitor, "scrollSensitivity", m_scrollSensitivity);
    // Field receives the members themselves, so visited values bypass the setters and their limits
    // are applied here.
    m_elasticity = std::isfinite(m_elasticity) ? std::max(0.0f, m_elasticity) : 0.1f;
    m_decelerationRate =
        std::clamp(std::isfinite(m_decelerationRate) ? m_decelerationRate : 0.135f, 0.0f, 1.0f);
}

} // namespace engine
