/*
 * Hands each physics component type to the component registry through its macro; Physics.h
 * supplies the complete class definitions for that.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/Physics.h"

namespace engine {

void RegisterPhysicsComponents() {
    ENGINE_REGISTER_COMPONENT(Rigidbody2D);
    ENGINE_REGISTER_COMPONENT(BoxCollider2D);
    ENGINE_REGISTER_COMPONENT(CircleCollider2D);
    ENGINE_REGISTER_COMPONENT(PolygonCollider2D);
    ENGINE_REGISTER_COMPONENT(EdgeCollider2D);
}

} // namespace engine
