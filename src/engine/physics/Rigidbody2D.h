#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class b2Body;

namespace engine {

class Collider2D;
class PhysicsWorld;

/// A 2D physics body. It lives in the scene's PhysicsWorld while the component is active and
/// enabled, and carries the colliders on its object and below it (down to the next body).
/// Positions in world units, angles in degrees (counter-clockwise, not wrapped), times in
/// seconds. The body starts at its object's pose; when code moves the object's transform the
/// body follows before the next step, and after every step the body's x, y and turn are written
/// back to the transform (its z position stays). Setters work while the body is not in the world
/// too: the values apply when it enters.
class Rigidbody2D : public Component {
    ENGINE_COMPONENT(Rigidbody2D)

public:
    Rigidbody2D() = default;
    /// Copies the authored fields; the copy is in no world.
    Rigidbody2D(const Rigidbody2D& other) = default;
    ~Rigidbody2D() override;

    /// Lists bodyType, simulated, useAutoMass, mass, drag, angularDrag, gravityScale, constraints,
    /// collisionDetection, customCenterOfMass and centerOfMass.
    void VisitFields(FieldVisitor& v) override;

    /// Dynamic (forces and contacts move it), Kinematic (only code moves it) or Static.
    RigidbodyType2D bodyType() const { return m_bodyType; }
    /// Changes how the body moves; contacts it keeps are not reported again.
    void SetBodyType(RigidbodyType2D type);
    /// True for a Kinematic body.
    bool isKinematic() const { return m_bodyType == RigidbodyType2D::Kinematic; }
    /// true: Kinematic; false: Dynamic.
    void SetIsKinematic(bool kinematic);
    /// Whether the body takes part in the simulation (true at first).
    bool simulated() const { return m_simulated; }
    /// False takes the body and its colliders out of the simulation; their contacts end without callbacks.
    void SetSimulated(bool simulated);

    /// Mass in kilograms (when useAutoMass: the colliders' density times area).
    float mass() const;
    /// Clamped to 0.0001 .. 1e6 (logged when outside); used unless useAutoMass.
    void SetMass(float kilograms);
    /// Whether the mass comes from the colliders' density and area (false at first).
    bool useAutoMass() const { return m_useAutoMass; }
    void SetUseAutoMass(bool automatic);
    /// Rotational inertia about the centre of mass, kg * units^2 (0 unless dynamic).
    float inertia() const;
    /// Centre of mass in the body's local frame (units).
    Vec2 centerOfMass() const;
    /// Places the centre of mass (local units) instead of deriving it from the colliders.
    void SetCenterOfMass(Vec2 local);
    /// Derives the centre of mass from the colliders again.
    void ResetCenterOfMass();
    /// Centre of mass in world units.
    Vec2 worldCenterOfMass() const;

    /// Linear drag: velocity is scaled by 1 / (1 + step * drag) every step.
    float drag() const { return m_drag; }
    /// Negative values count as 0.
    void SetDrag(float drag);
    /// Angular drag, applied like drag to the spin (0.05 at first).
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);
    /// Multiplies the world's gravity for this body (1 at first).
    float gravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    /// Axes along which the body may not move or turn.
    RigidbodyConstraints2D constraints() const { return m_constraints; }
    void SetConstraints(RigidbodyConstraints2D constraints);
    /// True when the body may not turn.
    bool freezeRotation() const { return Has(m_constraints, RigidbodyConstraints2D::FreezeRotation); }
    void SetFreezeRotation(bool freeze);
    /// Continuous: the body does not pass through other moving bodies either (costs more).
    CollisionDetectionMode2D collisionDetectionMode() const { return m_collisionDetection; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D mode);

    /// Velocity of the centre of mass, units per second.
    Vec2 velocity() const;
    /// Sets the velocity (units per second); a non-zero one wakes the body.
    void SetVelocity(Vec2 unitsPerSecond);
    /// Degrees per second, counter-clockwise positive.
    float angularVelocity() const;
    /// Sets the spin in degrees per second.
    void SetAngularVelocity(float degreesPerSecond);
    /// World position of the body's origin (its object's position).
    Vec2 position() const;
    /// Moves the body (and its transform) at once and wakes it.
    void SetPosition(Vec2 position);
    /// Turn in degrees, not wrapped (two full counter-clockwise turns read 720).
    float rotation() const;
    /// Turns the body (and its transform) at once and wakes it.
    void SetRotation(float degrees);
    /// Moves the body to `position` during the next step, through a velocity for that step only, so it
    /// pushes and carries what it touches. The last call before a step wins.
    void MovePosition(Vec2 position);
    /// Turns the body to `degrees` during the next step, like MovePosition.
    void MoveRotation(float degrees);

    /// Force: newtons, applied during the next step. Impulse: newton-seconds, changes the velocity at
    /// once. Applied at the centre of mass; wakes the body. Only dynamic bodies react.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// As AddForce, applied at a world point (so it may also turn the body).
    void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    /// Force: torque in newton-metres over the next step. Impulse: an angular impulse (kg * units^2 / s).
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    /// Puts the body to sleep: it stops moving and its velocities are cleared until it is woken by
    /// a contact, a force, a velocity, a move or WakeUp.
    void Sleep();
    /// Wakes a sleeping body.
    void WakeUp();
    /// True while the body sleeps (false while it is not in the world).
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }

    /// True when one of its colliders touched a collider on a layer of `layerMask` (bit n = layer n)
    /// at the end of the last step; triggers count.
    bool IsTouchingLayers(int layerMask = kAllLayers) const;
    /// True when one of its colliders touched `collider` at the end of the last step.
    bool IsTouching(const Collider2D& collider) const;
    /// The colliders it carries now.
    const std::vector<Collider2D*>& attachedColliders() const { return m_state.colliders; }
    /// True while the body is in the physics world.
    bool inWorld() const { return m_state.body != nullptr; }

protected:
    /// Creates the body at the object's pose and takes over the colliders below.
    void OnEnable() override;
    /// Removes the body; its colliders move to the next body up, or leave with their object.
    void OnDisable() override;

private:
    friend class Collider2D;
    friend class PhysicsWorld;

    /// What the world keeps for a body; a copied body starts with none of it.
    struct State {
        State() = default;
        State(const State&) {}
        State& operator=(const State&) = delete;

        PhysicsWorld* world = nullptr;
        std::size_t worldIndex = static_cast<std::size_t>(-1);
        b2Body* body = nullptr;
        std::vector<Collider2D*> colliders;
        std::uint64_t version = 0; ///< its transform's version when body and transform last agreed
        Vec2 pulledPosition;       ///< the pose last written to the transform
        float pulledAngle = 0;     ///< radians
        Vec2 velocity;             ///< set while not in the world
        float angularVelocity = 0; ///< radians per second, set while not in the world
        bool movePending = false;
        bool rotatePending = false;
        bool moving = false; ///< a move runs in the current step
        Vec2 moveTarget;
        float rotateTarget = 0; ///< degrees
        Vec2 savedVelocity;
        float savedAngularVelocity = 0;
        Vec2 frozenPosition;
    };

    void ApplyMass();
    void AdoptColliders();
    void ReleaseColliders();
    void WriteTransform();
    void PushPose();
    void PrepareStep(float seconds);
    void FinishStep();
    bool PullPose();
    void Forget();
    bool Finite(Vec2 v, const char* what) const;
    bool Finite(float v, const char* what) const;

    RigidbodyType2D m_bodyType = RigidbodyType2D::Dynamic;
    bool m_simulated = true;
    bool m_useAutoMass = false;
    float m_mass = 1;
    float m_drag = 0;
    float m_angularDrag = 0.05f;
    float m_gravityScale = 1;
    RigidbodyConstraints2D m_constraints = RigidbodyConstraints2D::None;
    CollisionDetectionMode2D m_collisionDetection = CollisionDetectionMode2D::Discrete;
    bool m_customCenterOfMass = false;
    Vec2 m_centerOfMass;
    State m_state;
};

} // namespace engine
