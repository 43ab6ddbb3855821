#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

/// Position, rotation and scale of a game object relative to its parent, and its place in the
/// tree. World values are derived through the parents; positions in world units, angles in
/// degrees. Every game object has exactly one, created with it.
class Transform : public Component {
    ENGINE_COMPONENT(Transform)

public:
    Transform() = default;
    Transform(const Transform& other);

    Vec3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec3 p);
    Quat LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(Quat r);
    Vec3 LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }
    Vec3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vec3 s);

    Vec3 Position() const;
    void SetPosition(Vec3 p);
    Quat Rotation() const;
    void SetRotation(Quat r);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    /// The scale in the world (products of the parents' scales; no shear).
    Vec3 LossyScale() const;

    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }

    /// Turns the object so its forward points at `target` (world) with up as close to `up` as possible.
    void LookAt(Vec3 target, Vec3 up = Vec3::Up());
    /// Moves by `delta` in world space (or local axes when `local`).
    void Translate(Vec3 delta, bool local = false);
    /// Rotates by Euler angles in degrees about the local axes (or world axes when not `local`).
    void Rotate(Vec3 eulerDeg, bool local = true);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }
    Mat4 LocalToWorldMatrix() const;

    // Tree.
    Transform* Parent() const;
    /// Moves the object under `parent` (null: a root of its scene). With `worldPositionStays`
    /// its world pose is kept, else its local values are. Refused (logged) for a parent in another
    /// scene or tree, or inside the object itself.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    /// A descendant by name or by a path of names ("Panel/btn_Back"); includes inactive ones.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform& ancestor) const;

    /// Incremented on every change of this transform or a parent's; lets caches notice moves.
    std::uint64_t Version() const;

protected:
    /// Called after the local values changed (RectTransform keeps its layout in step).
    virtual void OnTransformChanged() {}

private:
    friend class GameObject;
    friend class Scene;

    void MarkDirty();
    void UpdateWorld() const;
    static std::vector<std::unique_ptr<GameObject>>* Siblings(GameObject& self);

    Vec3 m_localPosition{};
    Quat m_localRotation{};
    Vec3 m_localScale{1, 1, 1};

    mutable bool m_dirty = true;
    mutable Vec3 m_worldPosition{};
    mutable Quat m_worldRotation{};
    mutable Vec3 m_worldScale{1, 1, 1};
    std::uint64_t m_version = 0;
};

} // namespace engine
