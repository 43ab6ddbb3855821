#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld;
class Rigidbody2D;

namespace detail {
class ContactTracker;
class ShapeBuilder;
} // namespace detail

/// Base of the 2D colliders. A collider joins the nearest active Rigidbody2D on its object or
/// above it (its own object's offset, turn and scale relative to that body baked into the shapes);
/// without one it is static. It keeps its own object's tag and layer, so a contact handler can ask
/// it for them. It is in the physics world while it is active and enabled.
class Collider2D : public Component {
public:
    ~Collider2D() override;

    /// True for a trigger (false at first).
    bool isTrigger() const { return m_isTrigger; }
    /// A trigger reports overlaps (OnTrigger*2D) and pushes nothing. Changing it drops the
    /// collider's current contacts without exit callbacks; they begin again in the next step.
    void SetIsTrigger(bool trigger);
    /// Offset of the shape in the collider object's local units.
    Vec2 offset() const { return m_offset; }
    /// Refused (logged) when not finite.
    void SetOffset(Vec2 offset);
    /// Mass per square unit, used when the body computes its mass from its colliders (triggers weigh
    /// nothing).
    float density() const { return m_density; }
    /// Values below 0 or not finite are refused (logged).
    void SetDensity(float density);
    /// Friction (0.4 at first) and bounciness (0) of the surface.
    const PhysicsMaterial2D& sharedMaterial() const { return m_material; }
    /// Friction and bounciness; takes effect for contacts at once.
    void SetSharedMaterial(const PhysicsMaterial2D& material);
    /// The material's friction.
    float friction() const { return m_material.friction; }
    /// The material's bounciness.
    float bounciness() const { return m_material.bounciness; }

    /// The body that carries the collider, null when it is static or not in the world.
    Rigidbody2D* attachedRigidbody() const { return m_state.rigidbody; }
    /// True while the collider has shapes in the physics world.
    bool inWorld() const { return !m_state.fixtures.empty(); }
    /// Number of Box2D fixtures built for it (0 while it is not in the world or its geometry is invalid).
    int shapeCount() const { return static_cast<int>(m_state.fixtures.size()); }
    /// World bounds of its shapes; an empty box at the object's position while it has none.
    Bounds2D bounds() const;

    /// True when it touched `other` at the end of the last step (as the callbacks report it).
    bool IsTouching(const Collider2D& other) const;
    /// True when it touched a collider on one of the layers of `layerMask` (bit n = layer n) at the
    /// end of the last step; triggers count as touching.
    bool IsTouchingLayers(int layerMask = kAllLayers) const;
    /// True when the world point lies inside one of its shapes.
    bool OverlapPoint(Vec2 worldPoint) const;

    /// Lists isTrigger, offset, density and sharedMaterial (friction, bounciness).
    void VisitFields(FieldVisitor& v) override;

protected:
    Collider2D() = default;
    /// Copies the authored fields; the copy is in no world.
    Collider2D(const Collider2D& other) = default;

    /// Joins the world: on the nearest body above, or static.
    void OnEnable() override;
    /// Leaves the world; its contacts end without callbacks.
    void OnDisable() override;

    /// Adds the shapes, in the collider object's local units, to `builder`.
    virtual void BuildShapes(detail::ShapeBuilder& builder) const = 0;
    /// Whether its shapes differ between two placements relative to the body; a circle ignores turns.
    virtual bool ShapeDiffers(const detail::ColliderFrame& a, const detail::ColliderFrame& b) const;
    /// Rebuilds the shapes after a change of a geometry field of the subclass.
    void GeometryChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    friend class detail::ContactTracker;

    /// What the world keeps for a collider; a copied collider starts with none of it.
    struct State {
        State() = default;
        State(const State&) {}
        State& operator=(const State&) = delete;

        PhysicsWorld* world = nullptr;
        std::size_t worldIndex = static_cast<std::size_t>(-1);
        Rigidbody2D* rigidbody = nullptr;
        b2Body* ownBody = nullptr; ///< the static body of a collider with no Rigidbody2D above it
        std::vector<b2Fixture*> fixtures;
        std::vector<std::uint32_t> pairs; ///< contact pairs it belongs to
        detail::ColliderFrame frame;
        bool pending = false; ///< lost its body; attaches again before the next step
    };

    b2Body* NativeBody() const;
    void Attach();
    void Detach();
    void CreateFixtures(b2Body& body);
    void DestroyFixtures();
    void Rebuild(bool restartContacts);
    void SyncBeforeStep();
    Rigidbody2D* FindBody() const;
    detail::ColliderFrame ComputeFrame(const Rigidbody2D* body) const;
    void Forget();

    bool m_isTrigger = false;
    Vec2 m_offset;
    float m_density = 1;
    PhysicsMaterial2D m_material;
    State m_state;
};

} // namespace engine
