/*
 * Fills the record handed to collision callbacks and answers from it. Both bodies are read once,
 * at construction, so a body that a collider gains or loses later does not show here.
 */
#include "engine/physics/Collision2D.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <utility>

namespace engine {

Collision2D::Collision2D(Collider2D& other, Collider2D& self, std::vector<ContactPoint2D> contacts,
                         Vec2 relativeVelocity)
    : m_other(&other), m_self(&self), m_otherBody(other.attachedRigidbody()),
      m_selfBody(self.attachedRigidbody()), m_contacts(std::move(contacts)),
      m_relativeVelocity(relativeVelocity) {}

GameObject& Collision2D::gameObject() const {
    return m_otherBody ? m_otherBody->gameObject() : m_other->gameObject();
}

Transform& Collision2D::transform() const {
    return gameObject().transform();
}

ContactPoint2D Collision2D::GetContact(int index) const {
    // Tested while still signed: cast to size_t first, -1 would become a huge index.
    if (index < 0 || index >= contactCount()) {
        return {};
    }
    return m_contacts[static_cast<std::size_t>(index)];
}

} // namespace engine
