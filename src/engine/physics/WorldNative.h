#pragma once

#include "engine/core/Math.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <cstddef>
#include <vector>

namespace engine {

class Component;

/// The Box2D side of a PhysicsWorld, seen only by the physics module's sources.
struct PhysicsWorld::Native {
    /// A callback waiting for the end of the step; cancelled when one of its colliders leaves.
    struct Queued {
        detail::ContactTracker::Change change;
        bool sensor = false;
        bool cancelled = false;
        Collider2D* a = nullptr;
        Collider2D* b = nullptr;
        Vec2 relativeVelocity;                ///< b's minus a's
        std::vector<ContactPoint2D> contacts; ///< normals point from a toward b
    };

    explicit Native(PhysicsWorld& owner) : tracker(owner), world(b2Vec2(0.0f, -9.81f)) {
        world.SetContactListener(&tracker);
        world.SetContactFilter(&tracker);
        // Room for a busy step from the start: the lists then rarely grow inside a step.
        changes.reserve(64);
        receivers.reserve(16);
        written.reserve(16);
    }

    detail::ContactTracker tracker;
    b2World world;
    std::vector<detail::ContactTracker::Event> changes;
    /// Entries 0 .. queued - 1 wait; the entries stay from step to step, so their contact lists
    /// keep their room and a step that begins contacts allocates nothing.
    std::vector<Queued> queue;
    std::size_t queued = 0;
    std::vector<ContactPoint2D> points; ///< the contact points handed to a callback, reused
    std::vector<Component*> receivers;
    std::vector<Rigidbody2D*> written;
};

namespace detail {

inline b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}

inline Vec2 FromB2(b2Vec2 v) {
    return {v.x, v.y};
}

} // namespace detail

} // namespace engine
