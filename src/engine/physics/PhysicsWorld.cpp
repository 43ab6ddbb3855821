/*
 * Runs one scene's 2D physics over a Box2D world and turns contact changes into component
 * callbacks. Bodies and colliders sit in dense lists, addressed by an index that each object
 * stores, and m_watch has to stay in step with m_colliders. Step goes through PrepareStep, the
 * Box2D step, FinishStep and Dispatch in that order: poses changed by code go in, simulated poses
 * come out, and handlers run last. Transform versions tell the two directions apart, so the
 * world's own writes are not pushed back as moves.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/WorldNative.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

using detail::FromB2;
using detail::ToB2;
using Change = detail::ContactTracker::Change;

namespace {

// Largest size_t, so it fails the i < size() test in RemoveBody and RemoveCollider: removing an
// object twice changes no other entry.
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
/// Contact points a queued callback has room for from the start.
constexpr std::size_t kQueuedPoints = 8;

bool ValidLayer(int layer) {
    return layer >= 0 && layer < PhysicsWorld::kLayerCount;
}

Collider2D* ColliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// A collider without a Rigidbody2D counts as standing still.
Vec2 BodyVelocity(const Collider2D& c) {
    const Rigidbody2D* rb = c.attachedRigidbody();
    return rb ? rb->velocity() : Vec2{};
}

} // namespace

PhysicsWorld::PhysicsWorld() : m_native(std::make_unique<Native>(*this)) {
    // All 32 bits set: every layer collides with every layer until told otherwise.
    m_layerMasks.fill(0xffffffffu);
}

PhysicsWorld::~PhysicsWorld() {
    for (Rigidbody2D* b : m_bodies) {
        b->Forget();
    }
    for (Collider2D* c : m_colliders) {
        c->Forget();
    }
    m_bodies.clear();
    m_colliders.clear();
    m_watch.clear();
    m_pending.clear();
}

PhysicsWorld& PhysicsWorld::For(Scene& scene) {
    if (PhysicsWorld* w = scene.GetService<PhysicsWorld>()) {
        return *w;
    }
    return *scene.AddService(std::make_unique<PhysicsWorld>());
}

PhysicsWorld* PhysicsWorld::Current() {
    Scene* scene = Scene::Current();
    return scene ? &For(*scene) : nullptr;
}

Vec2 PhysicsWorld::gravity() const {
    return FromB2(m_native->world.GetGravity());
}

void PhysicsWorld::SetGravity(Vec2 gravity) {
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) {
        Log::Error("physics: gravity must be finite; unchanged");
        return;
    }
    m_native->world.SetGravity(ToB2(gravity));
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
        Log::Error("physics: layers " + std::to_string(layerA) + " and " + std::to_string(layerB) +
                   " are not both in 0..31; collision matrix unchanged");
        return;
    }
    // Both directions are written to keep the matrix symmetric: ignoring layers 3 and 5 clears bit
    // 5 of mask 3 and bit 3 of mask 5, so ShouldCollide answers the same in either order.
    auto set = [&](int from, int to) {
        auto& mask = m_layerMasks[static_cast<std::size_t>(from)];
        mask = ignore ? mask & ~(1u << to) : mask | (1u << to);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    RefilterLayer(layerA);
    if (layerB != layerA) {
        RefilterLayer(layerB);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
        return false;
    }
    return !ShouldCollide(layerA, layerB);
}

std::uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const {
    return ValidLayer(layer) ? m_layerMasks[static_cast<std::size_t>(layer)] : 0u;
}

void PhysicsWorld::RefilterLayer(int layer) {
    // Box2D looks at the flagged contacts again in the next step and ends or starts them there.
    for (std::size_t i = 0; i < m_colliders.size(); ++i) {
        // Compares the layer the contact filter last saw; an object whose layer has changed since
        // is picked up by PrepareStep.
        if (m_watch[i].layer == layer) {
            for (b2Fixture* f : m_colliders[i]->m_state.fixtures) {
                f->Refilter();
            }
        }
    }
}

PhysicsWorld::Watch& PhysicsWorld::WatchOf(const Collider2D& collider) {
    return m_watch[collider.m_state.worldIndex];
}

const PhysicsWorld::Watch& PhysicsWorld::WatchOf(const Collider2D& collider) const {
    return m_watch[collider.m_state.worldIndex];
}

void PhysicsWorld::SetVelocityIterations(int iterations) {
    m_velocityIterations = std::clamp(iterations, 1, 100);
}

void PhysicsWorld::SetPositionIterations(int iterations) {
    m_positionIterations = std::clamp(iterations, 1, 100);
}

void PhysicsWorld::Attach(Loop& loop) {
    if (std::find(m_loops.begin(), m_loops.end(), &loop) != m_loops.end()) {
        return;
    }
    m_loops.push_back(&loop);
    // The loop may outlive this world (a scene service can be replaced): the hook checks first.
    std::weak_ptr<char> alive = m_alive;
    loop.AddPhysicsHook([this, alive](float seconds) {
        if (!alive.expired()) {
            Step(seconds);
        }
    });
}

std::size_t PhysicsWorld::nativeBodyCount() const {
    return static_cast<std::size_t>(m_native->world.GetBodyCount());
}

std::size_t PhysicsWorld::touchingPairCount() const {
    return m_native->tracker.reportedCount();
}

// ---- Registry --------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody2D& body) {
    body.m_state.worldIndex = m_bodies.size();
    m_bodies.push_back(&body);
}

// Fills the gap with the last entry, so removal takes constant time but changes the order: taking
// out index 1 of 4 moves body 3 to slot 1.
void PhysicsWorld::RemoveBody(Rigidbody2D& body) {
    std::size_t i = body.m_state.worldIndex;
    if (i < m_bodies.size() && m_bodies[i] == &body) {
        m_bodies[i] = m_bodies.back();
        m_bodies[i]->m_state.worldIndex = i;
        m_bodies.pop_back();
    }
    // Comes last, because when the body is itself the last entry the swap above has just given it
    // index i again.
    body.m_state.worldIndex = kNoIndex;
}

void PhysicsWorld::AddCollider(Collider2D& collider) {
    collider.m_state.worldIndex = m_colliders.size();
    m_colliders.push_back(&collider);
    m_watch.push_back({&collider.transform(), &collider.gameObject(), 0, collider.gameObject().layer()});
}

void PhysicsWorld::RemoveCollider(Collider2D& collider) {
    std::size_t i = collider.m_state.worldIndex;
    if (i < m_colliders.size() && m_colliders[i] == &collider) {
        // Both lists must make the same move, or an index would pair a collider with another one's
        // watch entry.
        m_colliders[i] = m_colliders.back();
        m_watch[i] = m_watch.back();
        m_colliders[i]->m_state.worldIndex = i;
        m_colliders.pop_back();
        m_watch.pop_back();
    }
    collider.m_state.worldIndex = kNoIndex;
    if (collider.m_state.pending) {
        std::erase(m_pending, &collider);
        collider.m_state.pending = false;
    }
}

void PhysicsWorld::MarkPending(Collider2D& collider) {
    if (!collider.m_state.pending) {
        collider.m_state.pending = true;
        m_pending.push_back(&collider);
    }
}

// Queue entries are flagged, not erased, because Dispatch may be walking the queue by index when a
// handler leads here. Between dispatches nothing is queued and only the tracker has work.
void PhysicsWorld::ForgetContacts(Collider2D& collider) {
    m_native->tracker.Forget(collider);
    for (std::size_t i = 0; i < m_native->queued; ++i) {
        auto& q = m_native->queue[i];
        if (q.a == &collider || q.b == &collider) {
            q.cancelled = true;
        }
    }
}

// ---- Stepping --------------------------------------------------------------------------------

void PhysicsWorld::Step(float seconds) {
    if (m_stepping || m_dispatching) {
        Log::Error("physics: a step was asked for from inside a physics callback; ignored");
        return;
    }
    // Written as a negated test so that NaN is refused along with zero and negative lengths.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        return;
    }
    m_stepSeconds = seconds;
    m_stepping = true;
    PrepareStep(seconds);
    m_native->world.Step(seconds, m_velocityIterations, m_positionIterations);
    FinishStep();
    // Cleared before Dispatch, which sets its own flag; the step is also counted first, so
    // handlers read a stepCount that includes it.
    m_stepping = false;
    ++m_stepCount;
    Dispatch();
}

void PhysicsWorld::PrepareStep(float seconds) {
    if (!m_pending.empty()) {
        std::vector<Collider2D*> pending;
        // Swapped out first: a MarkPending during Attach would then fill the fresh list for the
        // next step and leave this loop intact.
        pending.swap(m_pending);
        for (Collider2D* c : pending) {
            c->m_state.pending = false;
            if (c->m_state.world == this && c->isActiveAndEnabled() && !c->NativeBody()) {
                c->Attach();
            }
        }
    }
    // Bodies first: a collider's placement is relative to its body's pose.
    for (Rigidbody2D* b : m_bodies) {
        if (b->transform().Version() != b->m_state.version) {
            b->PushPose();
        }
    }
    for (std::size_t i = 0; i < m_colliders.size(); ++i) {
        const Watch& w = m_watch[i];
        if (w.transform->Version() != w.version || w.object->layer() != w.layer) {
            m_colliders[i]->SyncBeforeStep();
        }
    }
    for (Rigidbody2D* b : m_bodies) {
        b->PrepareStep(seconds);
    }
}

void PhysicsWorld::FinishStep() {
    auto& written = m_native->written;
    written.clear();
    for (Rigidbody2D* b : m_bodies) {
        b->FinishStep();
        if (b->PullPose()) {
            written.push_back(b);
        }
    }
    // A body under another moving body has been carried along by the parent's write: put it
    // back where its own simulation left it.
    for (int pass = 0; pass < 8; ++pass) {
        // Putting a body back can carry along bodies nested below it, so passes repeat until one
        // finds nothing, 8 at most. With moving bodies listed as grandchild, child, parent, the
        // first pass fixes the grandchild, then the child, which shifts the grandchild again; the
        // second pass fixes that and the third ends the loop.
        bool again = false;
        for (Rigidbody2D* b : m_bodies) {
            if (b->m_state.body && b->bodyType() != RigidbodyType2D::Static &&
                b->transform().Version() != b->m_state.version) {
                b->WriteTransform();
                written.push_back(b);
                again = true;
            }
        }
        if (!again) {
            break;
        }
    }
    // Our own writes moved the colliders' transforms, not their placement on the body.
    for (Rigidbody2D* b : written) {
        for (Collider2D* c : b->m_state.colliders) {
            Watch& w = WatchOf(*c);
            // Without this the next PrepareStep would take the simulation's own movement for a
            // move by code and sync each of these colliders.
            w.version = w.transform->Version();
        }
    }
}

// Works in two passes: first everything the callbacks need is copied out of Box2D into the queue,
// then handlers run. A handler may destroy bodies and with them the Box2D contacts, so nothing
// after the first pass reads those.
void PhysicsWorld::Dispatch() {
    Native& n = *m_native;
    n.changes.clear();
    n.tracker.Collect(n.world, n.changes);
    if (n.changes.empty()) {
        return;
    }
    n.queued = 0;
    for (const auto& ch : n.changes) {
        if (n.queued == n.queue.size()) {
            // Room for the points of a begin (Box2D gives up to two per touching piece).
            n.queue.emplace_back().contacts.reserve(kQueuedPoints);
        }
        Native::Queued& q = n.queue[n.queued];
        q.contacts.clear();
        q.cancelled = false;
        q.change = ch.change;
        q.sensor = ch.sensor;
        q.a = ch.a;
        q.b = ch.b;
        q.relativeVelocity = ch.relativeVelocity;
        if (!ch.sensor && ch.change == Change::Begin) {
            if (b2Body* body = ch.a->NativeBody()) {
                // The body's list also holds contacts of its other colliders and pairs whose boxes
                // merely overlap; both are skipped. Several touching pieces of one pair all add
                // their points.
                for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
                    b2Contact* k = e->contact;
                    if (!k->IsTouching()) {
                        continue;
                    }
                    Collider2D* ca = ColliderOf(k->GetFixtureA());
                    Collider2D* cb = ColliderOf(k->GetFixtureB());
                    bool forward = ca == ch.a && cb == ch.b;
                    if (!forward && !(ca == ch.b && cb == ch.a)) {
                        continue;
                    }
                    b2WorldManifold wm;
                    k->GetWorldManifold(&wm);
                    // Box2D's normal points from fixture A to fixture B; flipping it when the
                    // fixtures are in the opposite order makes the stored normal point from a to b
                    // either way.
                    Vec2 normal = forward ? FromB2(wm.normal) : -FromB2(wm.normal);
                    for (int i = 0; i < k->GetManifold()->pointCount; ++i) {
                        q.contacts.push_back({FromB2(wm.points[i]), normal, wm.separations[i]});
                    }
                }
            }
        } else if (!ch.sensor && ch.change == Change::End) {
            // Taken from the bodies after the step, as b seen from a: velocities of (3, 0) for b
            // and (1, 0) for a give (2, 0).
            q.relativeVelocity = BodyVelocity(*ch.b) - BodyVelocity(*ch.a);
        }
        ++n.queued;
    }

    // From here until it is cleared Step refuses to run, so the queue cannot be refilled while q
    // refers into it.
    m_dispatching = true;
    // Handlers may deactivate colliders: ForgetContacts then cancels what is still queued for them.
    for (std::size_t i = 0; i < n.queued; ++i) {
        for (int side = 0; side < 2; ++side) {
            Native::Queued& q = n.queue[i];
            if (q.cancelled) {
                break;
            }
            Collider2D& self = side == 0 ? *q.a : *q.b;
            Collider2D& other = side == 0 ? *q.b : *q.a;
            auto& receivers = n.receivers;
            // A copy of the pointers, so that a handler adding a component does not disturb the
            // loop; the new one is not called for this side.
            receivers.clear();
            for (const auto& c : self.gameObject().components()) {
                receivers.push_back(c.get());
            }
            // Skipped when body and collider share an object, or its components would hear the
            // event twice.
            if (Rigidbody2D* rb = self.attachedRigidbody(); rb && &rb->gameObject() != &self.gameObject()) {
                for (const auto& c : rb->gameObject().components()) {
                    receivers.push_back(c.get());
                }
            }
            if (q.sensor) {
                for (std::size_t r = 0; r < receivers.size() && !n.queue[i].cancelled; ++r) {
                    Component* c = receivers[r];
                    if (!c->isActiveAndEnabled()) {
                        continue;
                    }
                    switch (q.change) {
                    case Change::Begin:
                        ComponentCallbacks::TriggerEnter(*c, other);
                        break;
                    case Change::Stay:
                        ComponentCallbacks::TriggerStay(*c, other);
                        break;
                    case Change::End:
                        ComponentCallbacks::TriggerExit(*c, other);
                        break;
                    }
                }
                continue;
            }
            n.points.assign(q.contacts.begin(), q.contacts.end());
            if (side == 0) {
                // Stored normals run from a to b, but a receiver expects them to point toward
                // itself. With a below b, (0, 1) is stored: a gets (0, -1) and b gets (0, 1).
                for (auto& p : n.points) {
                    p.normal = -p.normal;
                }
            }
            // The velocity is stored for a as receiver, so b gets it negated.
            Collision2D collision(other, self, std::move(n.points),
                                  side == 0 ? q.relativeVelocity : -q.relativeVelocity);
            // Anything but Begin takes the exit branch below, so solid pairs must queue no Stay.
            bool begin = q.change == Change::Begin;
            for (std::size_t r = 0; r < receivers.size() && !n.queue[i].cancelled; ++r) {
                Component* c = receivers[r];
                if (!c->isActiveAndEnabled()) {
                    continue;
                }
                if (begin) {
                    ComponentCallbacks::CollisionEnter(*c, collision);
                } else {
                    ComponentCallbacks::CollisionExit(*c, collision);
                }
            }
            // The list's room serves the next callback.
            n.points = std::move(collision.m_contacts);
        }
    }
    m_dispatching = false;
    n.queued = 0;
}

} // namespace engine
