#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/Rect.h"

#include <array>
#include <memory>
#include <string>

namespace engine {

class FieldVisitor;
class GameObject;

/// The transform of a UI element: a rectangle laid out inside its parent's rectangle.
///
/// Layout model (all values in canvas units, in the parent's local space):
/// - `anchorMin`/`anchorMax` are points of the parent rectangle in normalised coordinates
///   ((0,0) its lower-left, (1,1) its upper-right corner). Apart they stretch the node with the parent.
/// - the node's size is (anchorMax − anchorMin) × parent size + `sizeDelta`.
/// - `pivot` is the point of the node's own rectangle (normalised) that its position refers to.
/// - `anchoredPosition` is the pivot's offset from the anchor reference point, the point between
///   the two anchors chosen by the pivot: parent.min + parent.size × lerp(anchorMin, anchorMax, pivot).
/// - the local position (x, y) follows from these; z is the local position's own z.
///
/// A node whose parent has no RectTransform (a canvas root) lays out against an empty rectangle at
/// the origin: its size is `sizeDelta`, or the size the canvas set with SetRootSize, and its local
/// position is its anchored position.
///
/// Which value wins: the layout fields are kept; the local position is derived from them. A write
/// through the Transform API that moves the local position (SetLocalPosition, SetPosition,
/// Translate, SetParent keeping the world pose, position tweens) moves the pivot: the anchored
/// position is derived back from it at once. Changes through this class re-lay out the node and its
/// RectTransform descendants at once. Adoption and instantiation do not tell the node: after placing
/// a copy under a parent of another size call ForceUpdateRectTransforms (the canvas does this for
/// its tree before drawing). Main thread only.
class RectTransform : public Transform {
    ENGINE_COMPONENT(RectTransform)

public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    /// The layer of UI objects.
    static constexpr int kUILayer = 5;
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform() = default;
    /// Copies the layout fields and the root size (instantiation).
    RectTransform(const RectTransform& other);

    /// A new object outside any scene whose transform is a RectTransform (anchors and pivot at the
    /// centre, size 100 × 100), on the UI layer (kUILayer). Add it under a parent with GameObject::AddChild
    /// or adopt it in a scene.
    static std::unique_ptr<GameObject> CreateUIObject(std::string name = "GameObject");
    /// A new UI object added under `parent` (in its scene, if any) and laid out there at once.
    static RectTransform& CreateUIChild(Transform& parent, std::string name = "GameObject");

    /// Lower-left anchor, normalised in the parent rectangle.
    Vec2 AnchorMin() const { return m_anchorMin; }
    /// Moves the lower-left anchor; keeps the anchored position and size delta.
    void SetAnchorMin(Vec2 anchor);
    /// Upper-right anchor, normalised in the parent rectangle.
    Vec2 AnchorMax() const { return m_anchorMax; }
    /// Moves the upper-right anchor; keeps the anchored position and size delta.
    void SetAnchorMax(Vec2 anchor);
    /// Sets both anchors at once (one re-layout).
    void SetAnchors(Vec2 anchorMin, Vec2 anchorMax);
    /// The point of the node's own rectangle its position refers to, normalised.
    Vec2 Pivot() const { return m_pivot; }
    /// Normalised point of the node's own rectangle; keeps the anchored position (the rectangle moves).
    void SetPivot(Vec2 pivot);
    /// Size minus the anchors' share of the parent size, in canvas units.
    Vec2 SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vec2 sizeDelta);
    /// The pivot's offset from the anchor reference point, in canvas units.
    Vec2 AnchoredPosition() const { return m_anchoredPosition; }
    /// Moves the node (its children move with it; their layout is unchanged).
    void SetAnchoredPosition(Vec2 position);
    /// Anchored position with the local position's z.
    Vec3 AnchoredPosition3D() const;
    /// Sets the anchored position and the local position's z.
    void SetAnchoredPosition3D(Vec3 position);
    /// Offset of the lower-left corner from the lower-left anchor.
    Vec2 OffsetMin() const;
    /// Moves the lower-left corner, keeping the upper-right one.
    void SetOffsetMin(Vec2 offset);
    /// Offset of the upper-right corner from the upper-right anchor.
    Vec2 OffsetMax() const;
    /// Moves the upper-right corner, keeping the lower-left one.
    void SetOffsetMax(Vec2 offset);

    /// The node's rectangle in its own local space (the pivot at the origin; x, y its lower-left
    /// corner, y up), from the parent's now.
    Rect rect() const;
    /// The rectangle the anchors refer to: the parent RectTransform's rect, else an empty one.
    Rect ParentRect() const;
    /// Makes the size along `axis` equal `size` with the current anchors (changes the size delta).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors the node to one edge of the parent, `inset` units inside it, `size` units wide (or
    /// high); the other axis is left as it is.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    /// For a node without a RectTransform parent: its size in canvas units, set by the canvas when
    /// the window changes (its anchors and size delta then do not matter). Ignored under a RectTransform.
    void SetRootSize(Vec2 size);
    /// Drops the root size: the root's size is its size delta again.
    void ClearRootSize();
    /// True while a root size is set.
    bool HasRootSize() const { return m_hasRootSize; }

    /// Lays out this node and every RectTransform below it from their layout fields.
    void ForceUpdateRectTransforms();

    /// Corners of the rectangle in local space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec3, 4> GetLocalCorners() const;
    /// The same corners in world space.
    std::array<Vec3, 4> GetWorldCorners() const;

    /// anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot. The loader writes them directly:
    /// call ForceUpdateRectTransforms on the loaded tree's root afterwards.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnTransformChanged() override;

private:
    /// The anchor reference point in the parent's local space.
    Vec2 AnchorReference(const Rect& parentRect) const;
    /// Writes the local position that the layout fields give.
    void ApplyLayout();
    void ApplyLayout(float z);
    /// Re-lays out the RectTransform children (this node's rectangle changed).
    void LayoutChildren();
    /// Re-derives the anchored position from the current local position.
    void DeriveAnchoredPosition();
    void Relayout();

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_sizeDelta{100, 100};
    Vec2 m_anchoredPosition{};
    Vec2 m_rootSize{};
    bool m_hasRootSize = false;

    // What the last layout or derivation saw, to tell a moved pivot from other transform changes.
    Vec3 m_laidOutLocal{};
    const Transform* m_laidOutParent = nullptr;
    bool m_applying = false;
};

} // namespace engine
