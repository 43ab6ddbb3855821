/*
 * Keeps a collider's Box2D fixtures in step with its authored values and its place in the scene.
 * OnEnable joins the scene's world and Attach hangs the fixtures on the nearest usable rigidbody,
 * or on a static body of the collider's own. Setters change live fixtures or go through Rebuild,
 * and SyncBeforeStep picks up moves, layer changes and new parents. All of it shares m_state,
 * whose frame records the pose and scale the current fixtures were built with. Leaving runs in a
 * fixed order: Detach, ForgetContacts, RemoveCollider, Forget.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/ShapeBuilder.h"
#include "engine/physics/WorldNative.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

using detail::ColliderFrame;
using detail::FromB2;
using detail::ToB2;

namespace {

// One limit for positions, scales and angles in radians alike; smaller differences do not cause a
// rebuild.
constexpr float kFrameTolerance = 1e-5f;
/// Contact pairs a collider has room for when it first joins a world.
constexpr std::size_t kFirstPairs = 8;

/// Adds the local poses from just below `top` down to `g` to (pos, rot, scale), the top first.
/// Recursive rather than a list of the chain: it runs in physics steps, which allocate nothing.
void ComposeBelow(const GameObject* g, const GameObject* top, Vec3& pos, Quat& rot, Vec3& scale) {
    // Stops at `top` without applying it, because the caller has already put the scale of `top`
    // into `scale`.
    if (!g || g == top) {
        return;
    }
    ComposeBelow(g->parent(), top, pos, rot, scale);
    const Transform& t = g->transform();
    // The position must come before rotation and scale are updated, as it is given in the parent's
    // space. Under a parent scaled by 2 and turned 90 degrees, local (1, 0) adds (0, 2).
    pos = pos + rot * Vec3::Scale(scale, t.LocalPosition());
    rot = rot * t.LocalRotation();
    scale = Vec3::Scale(scale, t.LocalScale());
}

bool Near(float a, float b) {
    return std::fabs(a - b) <= kFrameTolerance;
}

// The shortest way round, in radians: 3.1 and -3.1 differ by 6.2, which wraps to about -0.083, so
// the gap is 0.083.
float AngleGap(float a, float b) {
    float d = std::remainder(a - b, 2.0f * kPi);
    return std::fabs(d);
}

} // namespace

Collider2D::~Collider2D() {
    // Normally OnDisable has taken it out already; this covers a collider freed without it.
    if (m_state.world) {
        PhysicsWorld& world = *m_state.world;
        Detach();
        world.ForgetContacts(*this);
        world.RemoveCollider(*this);
    }
}

void Collider2D::VisitFields(FieldVisitor& v) {
    Field(v, "isTrigger", m_isTrigger);
    Field(v, "offset", m_offset);
    Field(v, "density", m_density);
    Field(v, "sharedMaterial", m_material);
}

// ---- Authored values -------------------------------------------------------------------------

void Collider2D::SetIsTrigger(bool trigger) {
    if (trigger == m_isTrigger) {
        return;
    }
    m_isTrigger = trigger;
    // True drops the contact pairs too, so none carries over between solid and trigger.
    Rebuild(true);
}

void Collider2D::SetOffset(Vec2 offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        Log::Error("physics: collider offset of " + name() + " is not a finite number; ignored");
        return;
    }
    m_offset = offset;
    GeometryChanged();
}

void Collider2D::SetDensity(float density) {
    if (!std::isfinite(density) || density < 0) {
        Log::Error("physics: collider density " + std::to_string(density) + " of " + name() +
                   " is not a number >= 0; ignored");
        return;
    }
    m_density = density;
    // Fixtures of a trigger have density 0; the stored value is used when CreateFixtures next runs
    // for a solid collider.
    if (m_isTrigger) {
        return;
    }
    for (b2Fixture* f : m_state.fixtures) {
        f->SetDensity(density);
    }
    // Box2D does not update a body's mass when a fixture's density changes, so ApplyMass has to
    // follow.
    if (m_state.rigidbody) {
        m_state.rigidbody->ApplyMass();
    }
}

void Collider2D::SetSharedMaterial(const PhysicsMaterial2D& material) {
    m_material = material;
    // Without fixtures there may be no body either, and the loop below needs one. CreateFixtures
    // reads the stored material later.
    if (m_state.fixtures.empty()) {
        return;
    }
    for (b2Fixture* f : m_state.fixtures) {
        f->SetFriction(std::max(0.0f, material.friction));
        f->SetRestitution(std::max(0.0f, material.bounciness));
    }
    // Contacts mix the two surfaces when they start; mix again for the running ones.
    for (b2ContactEdge* e = NativeBody()->GetContactList(); e; e = e->next) {
        b2Contact* k = e->contact;
        // The list holds the contacts of the whole body, which may carry other colliders, so only
        // those with a fixture of this one are mixed again.
        if (reinterpret_cast<Collider2D*>(k->GetFixtureA()->GetUserData().pointer) == this ||
            reinterpret_cast<Collider2D*>(k->GetFixtureB()->GetUserData().pointer) == this) {
            k->ResetFriction();
            k->ResetRestitution();
        }
    }
}

// Passing false leaves the contact pairs in place while the fixtures are replaced.
void Collider2D::GeometryChanged() {
    Rebuild(false);
}

bool Collider2D::ShapeDiffers(const ColliderFrame& a, const ColliderFrame& b) const {
    return !Near(a.origin.x, b.origin.x) || !Near(a.origin.y, b.origin.y) ||
           AngleGap(a.angle, b.angle) > kFrameTolerance || !Near(a.scale.x, b.scale.x) ||
           !Near(a.scale.y, b.scale.y);
}

// ---- Queries ---------------------------------------------------------------------------------

b2Body* Collider2D::NativeBody() const {
    // At most one of the two is set, since Attach picks one and Detach clears both. The result is
    // null while the collider is detached.
    if (m_state.rigidbody) {
        return m_state.rigidbody->m_state.body;
    }
    return m_state.ownBody;
}

Bounds2D Collider2D::bounds() const {
    b2Body* body = NativeBody();
    // With no shape in the world the box has zero size and lies at the object's position.
    if (!body || m_state.fixtures.empty()) {
        Vec2 p = transform().Position().xy();
        return {p, p};
    }
    b2AABB box;
    box.lowerBound.Set(0, 0);
    box.upperBound.Set(0, 0);
    bool first = true;
    for (b2Fixture* f : m_state.fixtures) {
        const b2Shape* shape = f->GetShape();
        for (int i = 0; i < shape->GetChildCount(); ++i) {
            b2AABB part;
            shape->ComputeAABB(&part, body->GetTransform(), i);
            // The first part replaces the zero box instead of joining it; otherwise a shape from
            // (5, 5) to (6, 6) would report bounds reaching back to (0, 0).
            if (first) {
                box = part;
                first = false;
            } else {
                box.Combine(part);
            }
        }
    }
    return {FromB2(box.lowerBound), FromB2(box.upperBound)};
}

bool Collider2D::IsTouching(const Collider2D& other) const {
    if (!m_state.world) {
        return false;
    }
    const auto& tracker = m_state.world->m_native->tracker;
    // The pairs are ids into the world's tracker, and one counts only while its `reported` flag is
    // set.
    return std::any_of(m_state.pairs.begin(), m_state.pairs.end(), [&](std::uint32_t id) {
        const auto& p = tracker.pair(id);
        return p.reported && (p.a == &other || p.b == &other);
    });
}

bool Collider2D::IsTouchingLayers(int layerMask) const {
    if (!m_state.world) {
        return false;
    }
    auto mask = static_cast<std::uint32_t>(layerMask);
    const auto& tracker = m_state.world->m_native->tracker;
    return std::any_of(m_state.pairs.begin(), m_state.pairs.end(), [&](std::uint32_t id) {
        const auto& p = tracker.pair(id);
        const Collider2D* other = p.a == this ? p.b : p.a;
        // Layer n is bit n of the mask: mask 8 matches layer 3, because 8 >> 3 is 1.
        return p.reported && ((mask >> other->gameObject().layer()) & 1u);
    });
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
    return std::any_of(m_state.fixtures.begin(), m_state.fixtures.end(),
                       [&](const b2Fixture* f) { return f->TestPoint(ToB2(worldPoint)); });
}

// ---- Life in the world -----------------------------------------------------------------------

void Collider2D::OnEnable() {
    Scene* scene = gameObject().scene();
    // A world already set means the collider has joined, so a second call can't add it twice.
    if (!scene || m_state.world) {
        return;
    }
    PhysicsWorld& world = PhysicsWorld::For(*scene);
    m_state.world = &world;
    world.AddCollider(*this);
    Attach();
}

void Collider2D::OnDisable() {
    if (!m_state.world) {
        return;
    }
    PhysicsWorld& world = *m_state.world;
    // Detach comes first because destroying fixtures ends contacts that the pairs still count;
    // Forget comes last because it clears the world and the pairs.
    Detach();
    // Leaving the world ends its contacts silently, on both sides.
    world.ForgetContacts(*this);
    world.RemoveCollider(*this);
    Forget();
}

// Only resets the bookkeeping and destroys no body or fixture, so OnDisable runs Detach
// beforehand.
void Collider2D::Forget() {
    m_state.world = nullptr;
    m_state.worldIndex = static_cast<std::size_t>(-1);
    m_state.rigidbody = nullptr;
    m_state.ownBody = nullptr;
    m_state.fixtures.clear();
    m_state.pairs.clear();
    m_state.pending = false;
}

// The search starts at the collider's own object, so the nearest body wins. One that is disabled,
// has no native body or belongs to another world is passed over, and the search goes on upward.
Rigidbody2D* Collider2D::FindBody() const {
    for (const GameObject* g = &gameObject(); g; g = g->parent()) {
        for (const auto& c : g->components()) {
            auto* rb = dynamic_cast<Rigidbody2D*>(c.get());
            if (rb && rb->isActiveAndEnabled() && rb->m_state.body && rb->m_state.world == m_state.world) {
                return rb;
            }
        }
    }
    return nullptr;
}

ColliderFrame Collider2D::ComputeFrame(const Rigidbody2D* body) const {
    ColliderFrame frame;
    if (!body) {
        // Its own static body sits at the object's pose; only the scale stays in the shapes.
        frame.scale = transform().LossyScale().xy();
        return frame;
    }
    // Composed from local values up to the body, so it stays exact far from the world origin.
    Vec3 pos{};
    Quat rot{};
    // A Box2D body has position and angle but no scale, so the rigidbody's scale must go into the
    // shapes. With body scale 2, a child at local (1, 0) gets origin (2, 0).
    Vec3 scale = body->transform().LossyScale();
    ComposeBelow(&gameObject(), &body->gameObject(), pos, rot, scale);
    frame.origin = pos.xy();
    // For a turn about z alone, z and w are the sine and cosine of half the angle: at 90 degrees
    // both are 0.707, atan2 gives pi/4 and doubling gives pi/2. A tilt about x or y takes the
    // Euler route.
    frame.angle =
        (rot.x == 0.0f && rot.y == 0.0f) ? 2.0f * std::atan2(rot.z, rot.w) : rot.EulerAngles().z * kDeg2Rad;
    frame.scale = scale.xy();
    return frame;
}

void Collider2D::Attach() {
    PhysicsWorld& world = *m_state.world;
    m_state.pending = false;
    PhysicsWorld::Watch& watch = world.WatchOf(*this);
    watch.layer = gameObject().layer();
    Rigidbody2D* rb = FindBody();
    // Must be stored before CreateFixtures, which builds the shapes from it.
    m_state.frame = ComputeFrame(rb);
    if (m_state.pairs.capacity() == 0) {
        // Room for its first contacts now, so that touching never allocates in a physics step.
        m_state.pairs.reserve(kFirstPairs);
    }
    if (rb) {
        m_state.rigidbody = rb;
        rb->m_state.colliders.push_back(this);
        CreateFixtures(*rb->m_state.body);
        // Runs after the collider is listed and its fixtures exist, so that the mass can take them
        // in.
        rb->ApplyMass();
    } else {
        Transform& t = transform();
        Vec3 p = t.Position();
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(p.x, p.y);
        def.angle = t.EulerAngles().z * kDeg2Rad;
        m_state.ownBody = world.m_native->world.CreateBody(&def);
        CreateFixtures(*m_state.ownBody);
    }
    // Marks this pose as handled, so the next SyncBeforeStep does not take it for a move.
    watch.version = transform().Version();
}

void Collider2D::Detach() {
    // Fixtures go first, while NativeBody can still find the body through the rigidbody or
    // ownBody.
    DestroyFixtures();
    if (m_state.ownBody) {
        m_state.world->m_native->world.DestroyBody(m_state.ownBody);
        m_state.ownBody = nullptr;
    }
    if (Rigidbody2D* rb = m_state.rigidbody) {
        std::erase(rb->m_state.colliders, this);
        m_state.rigidbody = nullptr;
        rb->ApplyMass();
    }
}

void Collider2D::CreateFixtures(b2Body& body) {
    detail::ShapeBuilder builder(m_state.frame, gameObject().name());
    BuildShapes(builder);
    for (const b2Shape* shape : builder.Shapes()) {
        b2FixtureDef def;
        // CreateFixture clones the shape, so the builder may go away when this method returns.
        def.shape = shape;
        def.density = m_isTrigger ? 0.0f : m_density;
        def.friction = std::max(0.0f, m_material.friction);
        def.restitution = std::max(0.0f, m_material.bounciness);
        def.isSensor = m_isTrigger;
        // The way back from a fixture to its collider, read in SetSharedMaterial. The collider
        // must therefore outlive its fixtures, which its destructor sees to.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        m_state.fixtures.push_back(body.CreateFixture(&def));
    }
}

void Collider2D::DestroyFixtures() {
    b2Body* body = NativeBody();
    if (body) {
        // Box2D ends the touching contacts here (the pairs count them down).
        for (b2Fixture* f : m_state.fixtures) {
            body->DestroyFixture(f);
        }
    }
    m_state.fixtures.clear();
}

void Collider2D::Rebuild(bool restartContacts) {
    b2Body* body = NativeBody();
    // Outside a world there is nothing to replace; the new values are used at the next Attach.
    if (!m_state.world || !body) {
        return;
    }
    DestroyFixtures();
    // Old pairs are forgotten after their fixtures are gone and before new ones can start
    // contacts.
    if (restartContacts) {
        m_state.world->ForgetContacts(*this);
    }
    CreateFixtures(*body);
    if (m_state.rigidbody) {
        m_state.rigidbody->ApplyMass();
    }
}

void Collider2D::SyncBeforeStep() {
    if (m_state.pending || !NativeBody()) {
        return;
    }
    PhysicsWorld::Watch& watch = m_state.world->WatchOf(*this);
    int layer = gameObject().layer();
    if (layer != watch.layer) {
        watch.layer = layer;
        for (b2Fixture* f : m_state.fixtures) {
            // Box2D keeps earlier filter decisions for existing contacts until told to filter
            // again.
            f->Refilter();
        }
    }
    Transform& t = transform();
    if (t.Version() == watch.version) {
        return;
    }
    watch.version = t.Version();
    Rigidbody2D* rb = FindBody();
    if (rb != m_state.rigidbody) {
        Detach(); // moved under another body (or out from under one)
        Attach();
        return;
    }
    if (!rb) {
        Vec3 p = t.Position();
        float angle = t.EulerAngles().z * kDeg2Rad;
        b2Body* own = m_state.ownBody;
        // Compared exactly, so even a tiny move counts. A change of scale alone skips SetTransform
        // and is left to the frame check below.
        if (own->GetPosition().x != p.x || own->GetPosition().y != p.y ||
            AngleGap(own->GetAngle(), angle) > 0) {
            own->SetTransform({p.x, p.y}, angle);
        }
    }
    ColliderFrame frame = ComputeFrame(rb);
    if (ShapeDiffers(m_state.frame, frame)) {
        // The frame is replaced only along with the shapes, so small drifts add up: six moves of
        // 0.000002 make 0.000012, which passes the limit and rebuilds.
        m_state.frame = frame;
        Rebuild(false);
    }
}

} // namespace engine
