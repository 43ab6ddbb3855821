#pragma once

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstddef>
#include <vector>

namespace engine {

class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;

/// What OnCollisionEnter2D / OnCollisionExit2D receive: the other side of a contact seen from the
/// receiving collider. Built by the physics world after a step; valid to copy.
class Collision2D {
public:
    Collision2D(Collider2D& other, Collider2D& self, std::vector<ContactPoint2D> contacts,
                Vec2 relativeVelocity);

    /// The other collider (ask it for its own tag and layer).
    Collider2D& collider() const { return *m_other; }
    /// The receiving collider.
    Collider2D& otherCollider() const { return *m_self; }
    /// The other collider's body, null for a static collider without one.
    Rigidbody2D* rigidbody() const { return m_otherBody; }
    /// The receiving collider's body, null when it has none.
    Rigidbody2D* otherRigidbody() const { return m_selfBody; }
    /// The other side's object: its body's object when it has a body, else the collider's object.
    GameObject& gameObject() const;
    Transform& transform() const;

    /// Contact points at the end of the step in which the contact began; empty for an exit.
    const std::vector<ContactPoint2D>& contacts() const { return m_contacts; }
    int contactCount() const { return static_cast<int>(m_contacts.size()); }
    /// The point `index` (0 .. contactCount() - 1); a default point when out of range.
    ContactPoint2D GetContact(int index) const;
    /// The other side's velocity minus the receiver's, in units per second, taken before the solver
    /// resolved the contact (for an exit: at the end of the step).
    Vec2 relativeVelocity() const { return m_relativeVelocity; }

private:
    friend class PhysicsWorld; // reuses the point list's room for the next callback

    Collider2D* m_other;
    Collider2D* m_self;
    Rigidbody2D* m_otherBody;
    Rigidbody2D* m_selfBody;
    std::vector<ContactPoint2D> m_contacts;
    Vec2 m_relativeVelocity;
};

} // namespace engine
