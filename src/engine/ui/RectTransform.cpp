/*
 * Keeps a node's local position and its layout fields in step, in both directions. Most setters
 * store a field and run Relayout, which writes the local position and then walks down the
 * children; a position written from outside arrives in OnTransformChanged, which works the
 * anchored position back out. m_laidOutLocal and m_laidOutParent record what the last pass saw,
 * and m_applying marks the class's own write, so one direction does not set off the other. Sizes
 * are not stored: rect() computes them up the parent chain on every call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

Vec2 Size(const Rect& r) {
    return {r.w, r.h};
}

} // namespace

// m_laidOutParent is left null, so a copy's first change notice under a parent counts as a
// reparenting. With its position recorded as already laid out, that notice keeps the copied
// anchored position instead of deriving a new one.
RectTransform::RectTransform(const RectTransform& other)
    : Transform(other), m_anchorMin(other.m_anchorMin), m_anchorMax(other.m_anchorMax),
      m_pivot(other.m_pivot), m_sizeDelta(other.m_sizeDelta), m_anchoredPosition(other.m_anchoredPosition),
      m_rootSize(other.m_rootSize), m_hasRootSize(other.m_hasRootSize),
      m_laidOutLocal(other.LocalPosition()) {}

std::unique_ptr<GameObject> RectTransform::CreateUIObject(std::string name) {
    auto object = GameObject::CreateDetachedWith(std::move(name), std::make_unique<RectTransform>());
    object->SetLayer(kUILayer);
    return object;
}

RectTransform& RectTransform::CreateUIChild(Transform& parent, std::string name) {
    GameObject* child = parent.gameObject().AddChild(CreateUIObject(std::move(name)));
    auto& rt = static_cast<RectTransform&>(child->transform());
    // Adding a child tells its transform nothing: lay it out against its new parent now.
    rt.ForceUpdateRectTransforms();
    return rt;
}

// ---- Layout math -----------------------------------------------------------------------------

Rect RectTransform::ParentRect() const {
    if (const auto* parent = dynamic_cast<const RectTransform*>(Parent())) {
        return parent->rect();
    }
    return {};
}

Rect RectTransform::rect() const {
    Vec2 size;
    const auto* parent = dynamic_cast<const RectTransform*>(Parent());
    if (!parent && m_hasRootSize) {
        size = m_rootSize;
    } else {
        Vec2 parentSize = parent ? Size(parent->rect()) : Vec2{};
        // With a parent 200 wide, anchors at 0.25 and 0.75 and a size delta of 10, the width is
        // 200 × 0.5 + 10 = 110. A negative size delta can take the result below zero; it is not
        // clamped.
        size = Mul(parentSize, m_anchorMax - m_anchorMin) + m_sizeDelta;
    }
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::AnchorReference(const Rect& parentRect) const {
    Vec2 anchor = m_anchorMin + Mul(m_anchorMax - m_anchorMin, m_pivot);
    // The parent's corner is added because its local origin is its pivot. For a parent 200 wide
    // with x = -100, anchors 0 and 1 and pivot 0.25 here, the reference is -100 + 200 × 0.25 =
    // -50.
    return Vec2{parentRect.x, parentRect.y} + Mul(Size(parentRect), anchor);
}

void RectTransform::ApplyLayout() {
    ApplyLayout(LocalPosition().z);
}

void RectTransform::ApplyLayout(float z) {
    Vec2 reference = AnchorReference(ParentRect());
    Vec3 current = LocalPosition();
    Vec3 wanted{reference.x + m_anchoredPosition.x, reference.y + m_anchoredPosition.y, z};
    if (!(wanted == current)) {
        // m_laidOutLocal still holds the old position during this write, so without the flag
        // OnTransformChanged would take it for an outside move.
        m_applying = true;
        SetLocalPosition(wanted);
        m_applying = false;
    }
    // Recorded even when nothing was written, since the parent may have changed while the position
    // stayed equal.
    m_laidOutLocal = wanted;
    m_laidOutParent = Parent();
}

void RectTransform::LayoutChildren() {
    for (const auto& child : gameObject().children()) {
        // A child with a plain transform ends the walk: RectTransforms below it lay out against an
        // empty rectangle, so this node's size does not reach them.
        if (auto* rt = dynamic_cast<RectTransform*>(&child->transform())) {
            rt->ApplyLayout();
            rt->LayoutChildren();
        }
    }
}

void RectTransform::Relayout() {
    ApplyLayout();
    LayoutChildren();
}

void RectTransform::DeriveAnchoredPosition() {
    Vec3 local = LocalPosition();
    // Inverse of ApplyLayout: with the reference at -50 and the local x at -20, the anchored x
    // becomes 30.
    m_anchoredPosition = local.xy() - AnchorReference(ParentRect());
    m_laidOutLocal = local;
    m_laidOutParent = Parent();
}

void RectTransform::ForceUpdateRectTransforms() {
    Relayout();
}

void RectTransform::OnTransformChanged() {
    if (m_applying) {
        return;
    }
    // Read first, because both branches below overwrite m_laidOutParent.
    bool reparented = Parent() != m_laidOutParent;
    if (!(LocalPosition() == m_laidOutLocal)) {
        // Somebody placed the pivot through the transform: the layout follows it.
        DeriveAnchoredPosition();
    } else if (reparented) {
        // Moved under another parent keeping its local values: the layout fields are kept.
        ApplyLayout();
    }
    // A new parent can change this node's size through its anchors, and the children depend on
    // that size; a mere move does not alter it.
    if (reparented) {
        LayoutChildren();
    }
}

// ---- Setters ---------------------------------------------------------------------------------

void RectTransform::SetAnchorMin(Vec2 anchor) {
    m_anchorMin = anchor;
    Relayout();
}

void RectTransform::SetAnchorMax(Vec2 anchor) {
    m_anchorMax = anchor;
    Relayout();
}

void RectTransform::SetAnchors(Vec2 anchorMin, Vec2 anchorMax) {
    m_anchorMin = anchorMin;
    m_anchorMax = anchorMax;
    Relayout();
}

void RectTransform::SetPivot(Vec2 pivot) {
    m_pivot = pivot;
    Relayout();
}

void RectTransform::SetSizeDelta(Vec2 sizeDelta) {
    m_sizeDelta = sizeDelta;
    Relayout();
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    m_anchoredPosition = position;
    // Only the node moves: its children lie in its own space.
    ApplyLayout();
}

Vec3 RectTransform::AnchoredPosition3D() const {
    return {m_anchoredPosition.x, m_anchoredPosition.y, LocalPosition().z};
}

void RectTransform::SetAnchoredPosition3D(Vec3 position) {
    m_anchoredPosition = position.xy();
    ApplyLayout(position.z);
}

Vec2 RectTransform::OffsetMin() const {
    // With position 30, size delta 100 and pivot 0.5, the offsets are -20 here and 80 in
    // OffsetMax.
    return m_anchoredPosition - Mul(m_sizeDelta, m_pivot);
}

Vec2 RectTransform::OffsetMax() const {
    return m_anchoredPosition + Mul(m_sizeDelta, Vec2{1, 1} - m_pivot);
}

void RectTransform::SetOffsetMin(Vec2 offset) {
    Vec2 change = offset - OffsetMin();
    m_sizeDelta -= change;
    // The pivot takes the share of the move that holds the other corner still. Raising the minimum
    // from -20 to 0 in the example above gives size delta 80 and position 40, so the maximum stays
    // 40 + 40 = 80.
    m_anchoredPosition += Mul(change, Vec2{1, 1} - m_pivot);
    Relayout();
}

void RectTransform::SetOffsetMax(Vec2 offset) {
    Vec2 change = offset - OffsetMax();
    m_sizeDelta += change;
    m_anchoredPosition += Mul(change, m_pivot);
    Relayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vec2 parentSize = Size(ParentRect());
    if (axis == Axis::Horizontal) {
        // For a size of 150 in a parent 200 wide with anchors 0.25 and 0.75, the delta is 150 -
        // 100 = 50. On a root with a root size set, rect() ignores the result.
        m_sizeDelta.x = size - parentSize.x * (m_anchorMax.x - m_anchorMin.x);
    } else {
        m_sizeDelta.y = size - parentSize.y * (m_anchorMax.y - m_anchorMin.y);
    }
    Relayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    bool farEdge = edge == Edge::Top || edge == Edge::Right;
    float anchor = farEdge ? 1.0f : 0.0f;
    // References select the axis once, so the writes below go straight to the fields of that axis.
    float& anchorMin = vertical ? m_anchorMin.y : m_anchorMin.x;
    float& anchorMax = vertical ? m_anchorMax.y : m_anchorMax.x;
    float& sizeDelta = vertical ? m_sizeDelta.y : m_sizeDelta.x;
    float& position = vertical ? m_anchoredPosition.y : m_anchoredPosition.x;
    float pivot = vertical ? m_pivot.y : m_pivot.x;
    anchorMin = anchor;
    anchorMax = anchor;
    // With both anchors on the edge the size delta is the size itself.
    sizeDelta = size;
    // Inset 10, size 40 and pivot 0.25 give 10 + 10 = 20 from a near edge, and -10 - 30 = -40 from
    // a far one, where the node's outer side then lies at -10.
    position = farEdge ? -inset - size * (1.0f - pivot) : inset + size * pivot;
    Relayout();
}

void RectTransform::SetRootSize(Vec2 size) {
    m_rootSize = size;
    m_hasRootSize = true;
    Relayout();
}

void RectTransform::ClearRootSize() {
    // The old m_rootSize value stays behind; the flag alone decides whether rect() uses it.
    m_hasRootSize = false;
    Relayout();
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    float top = r.y + r.h, right = r.x + r.w;
    return {Vec3{r.x, r.y, 0}, Vec3{r.x, top, 0}, Vec3{right, top, 0}, Vec3{right, r.y, 0}};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    for (Vec3& c : corners) {
        c = TransformPoint(c);
    }
    return corners;
}

void RectTransform::VisitFields(FieldVisitor& visitor) {
    // The root size and the record of the last layout are not visited, so neither is carried
    // through the fields.
    Transform::VisitFields(visitor);
    Field(visitor, "anchorMin", m_anchorMin);
    Field(visitor, "anchorMax", m_anchorMax);
    Field(visitor, "anchoredPosition", m_anchoredPosition);
    Field(visitor, "sizeDelta", m_sizeDelta);
    Field(visitor, "pivot", m_pivot);
}

} // namespace engine
