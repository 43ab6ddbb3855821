#pragma once

namespace engine {

/// Registers the physics module's components (Rigidbody2D, BoxCollider2D, CircleCollider2D,
/// PolygonCollider2D, EdgeCollider2D) for object templates. Call once at start-up.
void RegisterPhysicsComponents();

} // namespace engine
