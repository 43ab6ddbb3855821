/*
 * Keeps an object's position, rotation and scale relative to its parent, and derives the world
 * values from them on demand. Local values are the source; world values are a cache. A change
 * marks the whole subtree dirty at once, while a world read walks up through the dirty parents and
 * recomputes on the way back. World setters convert into the parent's space and then go through
 * the local setters. Moving objects between parents and reordering siblings work on the owning
 * lists of the parent object or the scene.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace engine {

namespace {
// An axis with zero scale yields 0 instead of infinity or NaN: (4, 3, 5) by (2, 0, 1) gives (2, 0,
// 5).
Vec3 Divide(Vec3 v, Vec3 s) {
    auto safe = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}
} // namespace

// Copies only the local values; cached world values depend on a parent that the copy may not
// share.
Transform::Transform(const Transform& other)
    : Component(other), m_localPosition(other.m_localPosition), m_localRotation(other.m_localRotation),
      m_localScale(other.m_localScale) {}

// Does not stop at a transform that is already dirty, because the version must rise with every
// change, here or in an ancestor. The cost grows with the size of the subtree.
void Transform::MarkDirty() {
    m_dirty = true;
    ++m_version;
    for (auto& child : gameObject().m_children) {
        child->m_transform->MarkDirty();
    }
}

// A clean transform implies clean ancestors, since marking goes down the whole subtree and
// updating starts with the parent; that is why one flag test is enough here.
void Transform::UpdateWorld() const {
    if (!m_dirty) {
        return;
    }
    if (Transform* p = Parent()) {
        p->UpdateWorld();
        m_worldRotation = p->m_worldRotation * m_localRotation;
        m_worldScale = Vec3::Scale(p->m_worldScale, m_localScale);
        // The local offset is scaled and rotated by the parent first: with an unrotated parent at
        // x = 10 and scale 2, local x = 1 lands at world x = 12.
        m_worldPosition =
            p->m_worldPosition + p->m_worldRotation * Vec3::Scale(p->m_worldScale, m_localPosition);
    } else {
        m_worldRotation = m_localRotation;
        m_worldScale = m_localScale;
        m_worldPosition = m_localPosition;
    }
    m_dirty = false;
}

std::uint64_t Transform::Version() const {
    return m_version;
}

void Transform::SetLocalPosition(Vec3 p) {
    m_localPosition = p;
    // Marking comes before the hook, so world values read from inside the hook are recomputed from
    // the new local ones.
    MarkDirty();
    OnTransformChanged();
}

void Transform::SetLocalRotation(Quat r) {
    m_localRotation = r.Normalized();
    MarkDirty();
    OnTransformChanged();
}

void Transform::SetLocalScale(Vec3 s) {
    m_localScale = s;
    MarkDirty();
    OnTransformChanged();
}

Vec3 Transform::Position() const {
    UpdateWorld();
    return m_worldPosition;
}

Quat Transform::Rotation() const {
    UpdateWorld();
    return m_worldRotation;
}

Vec3 Transform::LossyScale() const {
    UpdateWorld();
    return m_worldScale;
}

void Transform::SetPosition(Vec3 p) {
    if (Transform* parent = Parent()) {
        SetLocalPosition(parent->InverseTransformPoint(p));
    } else {
        SetLocalPosition(p);
    }
}

void Transform::SetRotation(Quat r) {
    if (Transform* parent = Parent()) {
        // World rotation is parent * local, so the local part is the parent's inverse times the
        // wanted rotation.
        SetLocalRotation(parent->Rotation().Inverse() * r);
    } else {
        SetLocalRotation(r);
    }
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    UpdateWorld();
    return m_worldPosition + m_worldRotation * Vec3::Scale(m_worldScale, local);
}

// Undoes TransformPoint in reverse order: position, rotation, then scale. On an axis with zero
// world scale the original value is lost and 0 comes back.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    UpdateWorld();
    return Divide(m_worldRotation.Inverse() * (world - m_worldPosition), m_worldScale);
}

Mat4 Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return Mat4::TRS(m_worldPosition, m_worldRotation, m_worldScale);
}

void Transform::LookAt(Vec3 target, Vec3 up) {
    Vec3 dir = target - Position();
    // Compares a squared length, so targets closer than about 1e-6 units, which give no usable
    // direction, leave the rotation unchanged.
    if (dir.SqrLength() < 1e-12f) {
        return;
    }
    SetRotation(Quat::LookRotation(dir, up));
}

// With `local`, the delta follows this object's rotated axes but is not multiplied by its scale.
void Transform::Translate(Vec3 delta, bool local) {
    SetPosition(Position() + (local ? Rotation() * delta : delta));
}

void Transform::Rotate(Vec3 eulerDeg, bool local) {
    Quat q = Quat::Euler(eulerDeg);
    // Multiplying on the right turns about the object's own axes, on the left about the world
    // axes.
    if (local) {
        SetLocalRotation(m_localRotation * q);
    } else {
        SetRotation(q * Rotation());
    }
}

Transform* Transform::Parent() const {
    GameObject* p = gameObject().m_parent;
    return p ? p->m_transform : nullptr;
}

// A transform counts as its own child here, which also lets SetParent refuse to put an object
// under itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->Parent()) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

// All checks run before anything changes, so a refused move leaves the tree intact. An unchanged
// parent returns early and keeps the sibling order.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject& self = gameObject();
    GameObject* newParent = parent ? &parent->gameObject() : nullptr;
    if (newParent == self.m_parent) {
        return;
    }
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("cannot move " + self.m_name + " under its own child " + newParent->m_name);
        return;
    }
    Scene* scene = self.m_scene;
    if (newParent && newParent->m_scene != scene) {
        Log::Error("cannot move " + self.m_name + " under " + newParent->m_name +
                   ": another scene or template");
        return;
    }
    // The root of a detached tree is in no child or root list, so there is no owner to take it
    // from. Past this check and the next, a null `scene` means both the old and the new parent
    // exist, so `scene->m_roots` is not reached through null.
    if (!scene && !self.m_parent) {
        Log::Error("cannot move the root of a detached tree " + self.m_name + "; add it as a child instead");
        return;
    }
    if (!scene && !newParent) {
        Log::Error("cannot make " + self.m_name + " a root: it belongs to no scene");
        return;
    }

    // World values must be read now, while the old parent still defines them.
    Vec3 pos = Position();
    Quat rot = Rotation();
    Vec3 scale = LossyScale();

    auto& from = self.m_parent ? self.m_parent->m_children : scene->m_roots;
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == &self; });
    // Ownership is moved out before the erase, which would otherwise destroy the object.
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.erase(it);
    auto& to = newParent ? newParent->m_children : scene->m_roots;
    to.push_back(std::move(owned));
    self.m_parent = newParent;

    // Fields are written directly so that marking and the hook run once for the whole move. World
    // scale 3 under a parent of scale 2 becomes local 1.5. Without the flag, local values stay and
    // the object may shift in the world.
    if (worldPositionStays) {
        if (parent) {
            m_localPosition = parent->InverseTransformPoint(pos);
            m_localRotation = (parent->Rotation().Inverse() * rot).Normalized();
            m_localScale = Divide(scale, parent->LossyScale());
        } else {
            m_localPosition = pos;
            m_localRotation = rot;
            m_localScale = scale;
        }
    }
    MarkDirty();
    OnTransformChanged();
    if (scene && !self.m_destroyRequested) {
        // A root has no parent to switch it off, so it is activated as if under an active one.
        scene->Activate(self, newParent ? newParent->m_activeInHierarchy : true);
    }
}

int Transform::ChildCount() const {
    return static_cast<int>(gameObject().m_children.size());
}

Transform* Transform::GetChild(int index) const {
    const auto& children = gameObject().m_children;
    if (index < 0 || index >= static_cast<int>(children.size())) {
        Log::Error("child index " + std::to_string(index) + " out of range in " + gameObject().m_name);
        return nullptr;
    }
    return children[static_cast<std::size_t>(index)]->m_transform;
}

// Matches one path part per level against direct children, inactive ones included, and takes the
// first of equal names. A missing part or an empty path gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : t->gameObject().m_children) {
            if (child->m_name == part) {
                next = child->m_transform;
                break;
            }
        }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

// The list that owns `self`, or null for the root of a detached tree, which callers must handle.
std::vector<std::unique_ptr<GameObject>>* Transform::Siblings(GameObject& self) {
    if (self.m_parent) {
        return &self.m_parent->m_children;
    }
    if (self.m_scene) {
        return &self.m_scene->m_roots;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    auto* list = Siblings(gameObject());
    if (!list) {
        return 0;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i].get() == &gameObject()) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* list = Siblings(gameObject());
    // An empty list would give the clamp below an upper bound under its lower one, which
    // std::clamp does not allow.
    if (!list || list->empty()) {
        return;
    }
    int from = GetSiblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) {
        return;
    }
    auto owned = std::move((*list)[static_cast<std::size_t>(from)]);
    list->erase(list->begin() + from);
    // `to` is the final index because the object has already been taken out: moving A to 2 in [A,
    // B, C] leaves [B, C], then gives [B, C, A].
    list->insert(list->begin() + to, std::move(owned));
    // Order does not affect world values, so nothing is marked dirty; the version alone shows the
    // change.
    ++m_version;
}

void Transform::SetAsLastSibling() {
    auto* list = Siblings(gameObject());
    if (list) {
        SetSiblingIndex(static_cast<int>(list->size()) - 1);
    }
}

} // namespace engine
