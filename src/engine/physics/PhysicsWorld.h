#pragma once

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Collider2D;
class GameObject;
class Loop;
class Rigidbody2D;
class Transform;

namespace detail {
class ContactTracker;
} // namespace detail

/// The 2D physics of one scene (a scene service over a Box2D world). Bodies and colliders join
/// it from their OnEnable and leave it in OnDisable. Each step: transforms moved by code push
/// their pose into the bodies; Box2D steps; bodies write their pose back to the transforms; then
/// contact and trigger callbacks run (never during the Box2D step, so handlers may create,
/// destroy, activate and deactivate objects). Callbacks go to every active, enabled component
/// of the collider's object and, when the collider sits on a child of its body, of the body's
/// object too. In one step: the pairs that began (in the order Box2D made their contacts), then
/// those that ended (in the order they began), then one stay per touching trigger pair; the
/// first collider of a pair hears it before the second. A pair of colliders begins and ends once however many
/// of their shape pieces touch. A collider that leaves the world drops its contacts without callbacks on
/// either side. Main thread only.
class PhysicsWorld final : public SceneService {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDefaultVelocityIterations = 8;
    static constexpr int kDefaultPositionIterations = 3;

    PhysicsWorld();
    /// Takes every body and collider out (they stay as components, in no world).
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The scene's world, created with default settings when the scene has none.
    static PhysicsWorld& For(Scene& scene);
    /// The current scene's world (created when missing); null without a current scene.
    static PhysicsWorld* Current();

    /// Gravity in units per second squared; (0, -9.81) at first.
    Vec2 gravity() const;
    /// Refused (logged) when not finite.
    void SetGravity(Vec2 gravity);

    /// Whether colliders on layers a and b (0..31) make contacts; applies from the next step
    /// (contacts that now stop end with callbacks). Layers outside 0..31 are refused (logged).
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    /// Bit n set when `layer` collides with layer n (0 for a layer outside 0..31).
    std::uint32_t GetLayerCollisionMask(int layer) const;

    int velocityIterations() const { return m_velocityIterations; }
    /// Solver iterations per step (clamped to 1..100).
    void SetVelocityIterations(int iterations);
    int positionIterations() const { return m_positionIterations; }
    void SetPositionIterations(int iterations);

    /// Makes `loop` step this world in each of its fixed steps (with the loop's step length).
    /// A second attach to the same loop is ignored.
    void Attach(Loop& loop);
    /// One step of `seconds` (> 0) with callbacks. Refused (logged) from inside a callback.
    void Step(float seconds);

    /// Box2D bodies in the world: one per Rigidbody2D and one per static collider without one.
    std::size_t nativeBodyCount() const;
    /// Collider pairs touching at the end of the last step.
    std::size_t touchingPairCount() const;
    /// Steps run so far.
    std::int64_t stepCount() const { return m_stepCount; }

private:
    friend class Collider2D;
    friend class Rigidbody2D;
    friend class detail::ContactTracker;

    struct Native;

    /// What the step checks of every collider, kept densely: has its transform or layer changed?
    struct Watch {
        const Transform* transform;
        const GameObject* object;
        std::uint64_t version; ///< its transform's version when its shapes were last placed
        int layer;             ///< its object's layer as the contact filter sees it
    };
    Watch& WatchOf(const Collider2D& collider);
    const Watch& WatchOf(const Collider2D& collider) const;

    void AddBody(Rigidbody2D& body);
    void RemoveBody(Rigidbody2D& body);
    void AddCollider(Collider2D& collider);
    void RemoveCollider(Collider2D& collider);
    void MarkPending(Collider2D& collider);
    /// Drops the collider's contacts and the callbacks still queued for it.
    void ForgetContacts(Collider2D& collider);
    bool ShouldCollide(int layerA, int layerB) const {
        return (m_layerMasks[static_cast<std::size_t>(layerA)] >> layerB) & 1u;
    }
    void RefilterLayer(int layer);
    void PrepareStep(float seconds);
    void FinishStep();
    void Dispatch();

    std::unique_ptr<Native> m_native;
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
    std::array<std::uint32_t, kLayerCount> m_layerMasks;
    std::vector<Rigidbody2D*> m_bodies;
    std::vector<Collider2D*> m_colliders;
    std::vector<Watch> m_watch; ///< parallel to m_colliders
    std::vector<Collider2D*> m_pending;
    std::vector<const Loop*> m_loops;
    int m_velocityIterations = kDefaultVelocityIterations;
    int m_positionIterations = kDefaultPositionIterations;
    float m_stepSeconds = 0.02f;
    std::int64_t m_stepCount = 0;
    bool m_stepping = false;
    bool m_dispatching = false;
};

} // namespace engine
