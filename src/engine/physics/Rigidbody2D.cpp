/*
 * Ties a component to a Box2D body: the m_ fields hold the settings, and m_state holds the live
 * body, its colliders and the pose last exchanged with the transform. OnEnable builds the body
 * from the fields and OnDisable destroys it; in between, setters store a value and pass it on.
 * Around a step the order is PushPose (transform to body), PrepareStep, the Box2D step,
 * FinishStep, then PullPose (body to transform). The stored transform version tells the body's own
 * writes from changes made elsewhere. Angles are degrees outside and radians in Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldNative.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

using detail::FromB2;
using detail::ToB2;

namespace {

constexpr float kMinMass = 1e-4f;
constexpr float kMaxMass = 1e6f;

// Dynamic leaves the switch by break, so it shares the final return with a value outside the enum.
b2BodyType NativeType(RigidbodyType2D type) {
    switch (type) {
    case RigidbodyType2D::Kinematic:
        return b2_kinematicBody;
    case RigidbodyType2D::Static:
        return b2_staticBody;
    case RigidbodyType2D::Dynamic:
        break;
    }
    return b2_dynamicBody;
}

} // namespace

Rigidbody2D::~Rigidbody2D() {
    // Normally OnDisable has taken the body out already; this covers a component freed without it.
    if (m_state.body && m_state.world) {
        // DestroyBody frees the fixtures along with the body, so each collider must drop its
        // fixture pointers and its link to this body first, or both would dangle.
        for (Collider2D* c : m_state.colliders) {
            c->m_state.fixtures.clear(); // destroyed with the body below
            c->m_state.rigidbody = nullptr;
            m_state.world->MarkPending(*c);
        }
        m_state.world->RemoveBody(*this);
        m_state.world->m_native->world.DestroyBody(m_state.body);
    }
}

// Only the settings are visited. Velocities, pending moves and the rest of m_state belong to one
// life in the world and are left out.
void Rigidbody2D::VisitFields(FieldVisitor& v) {
    Field(v, "bodyType", m_bodyType);
    Field(v, "simulated", m_simulated);
    Field(v, "useAutoMass", m_useAutoMass);
    Field(v, "mass", m_mass);
    Field(v, "drag", m_drag);
    Field(v, "angularDrag", m_angularDrag);
    Field(v, "gravityScale", m_gravityScale);
    Field(v, "constraints", m_constraints);
    Field(v, "collisionDetection", m_collisionDetection);
    Field(v, "customCenterOfMass", m_customCenterOfMass);
    Field(v, "centerOfMass", m_centerOfMass);
}

// Callers test their argument here before they store anything, so a NaN or infinity leaves the old
// value in place and never reaches the solver, where it would spread to other bodies through
// contacts.
bool Rigidbody2D::Finite(Vec2 v, const char* what) const {
    if (std::isfinite(v.x) && std::isfinite(v.y)) {
        return true;
    }
    Log::Error(std::string("physics: ") + what + " of " + name() + " is not a finite number; ignored");
    return false;
}

bool Rigidbody2D::Finite(float v, const char* what) const {
    if (std::isfinite(v)) {
        return true;
    }
    Log::Error(std::string("physics: ") + what + " of " + name() + " is not a finite number; ignored");
    return false;
}

// ---- Life in the world -----------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
    // Without a scene there is no world to enter, and an existing body means it has entered
    // already; creating a second one would leak the first.
    Scene* scene = gameObject().scene();
    if (!scene || m_state.body) {
        return;
    }
    PhysicsWorld& world = PhysicsWorld::For(*scene);
    Transform& t = transform();
    Vec3 p = t.Position();
    float angle = t.EulerAngles().z * kDeg2Rad;

    b2BodyDef def;
    def.type = NativeType(m_bodyType);
    def.position.Set(p.x, p.y);
    def.angle = angle;
    // Values set before the body existed were kept in m_state and enter here. The angular one is
    // already in radians, so it needs no conversion.
    def.linearVelocity = ToB2(m_state.velocity);
    def.angularVelocity = m_state.angularVelocity;
    def.linearDamping = m_drag;
    def.angularDamping = m_angularDrag;
    def.gravityScale = m_gravityScale;
    def.fixedRotation = freezeRotation();
    def.bullet = m_collisionDetection == CollisionDetectionMode2D::Continuous;
    def.enabled = m_simulated;
    // Lets code that holds only the b2Body, such as a contact or query handler, get back to this
    // component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_state.body = world.m_native->world.CreateBody(&def);
    m_state.world = &world;
    world.AddBody(*this);

    // Body and transform agree at this moment. Recording that keeps PullPose from writing the
    // transform until one of them changes.
    m_state.pulledPosition = {p.x, p.y};
    m_state.pulledAngle = angle;
    m_state.version = t.Version();
    ApplyMass();
    AdoptColliders();
}

void Rigidbody2D::OnDisable() {
    if (!m_state.body) {
        return;
    }
    // Colliders must go before DestroyBody, which would free any fixture still on the body. Forget
    // comes last because the steps before it still need the world and body pointers.
    ReleaseColliders();
    PhysicsWorld& world = *m_state.world;
    world.RemoveBody(*this);
    world.m_native->world.DestroyBody(m_state.body);
    // The next life starts at rest, from wherever the transform is then.
    Forget();
}

// Also drops pending moves, so a target given before the component was disabled does not act after
// it is enabled again. The recorded pose and version may stay, since OnEnable overwrites them.
void Rigidbody2D::Forget() {
    m_state.body = nullptr;
    m_state.world = nullptr;
    m_state.colliders.clear();
    m_state.worldIndex = static_cast<std::size_t>(-1);
    m_state.velocity = {};
    m_state.angularVelocity = 0;
    m_state.movePending = m_state.rotatePending = m_state.moving = false;
}

void Rigidbody2D::AdoptColliders() {
    // Colliders below that were static or on a body higher up now belong here.
    for (Collider2D* c : gameObject().GetComponentsInChildren<Collider2D>()) {
        // Takes only enabled colliders of the same world whose FindBody answers with this body. A
        // collider under a nested body finds that one instead and stays there. Those already held
        // here are skipped, so they are not rebuilt for nothing.
        if (c->m_state.world == m_state.world && c->m_state.rigidbody != this && c->isActiveAndEnabled() &&
            c->FindBody() == this) {
            c->Detach();
            c->Attach();
        }
    }
}

void Rigidbody2D::ReleaseColliders() {
    // Loops over a copy, so the iteration stays valid even if detaching or attaching changes
    // m_state.colliders.
    std::vector<Collider2D*> colliders = m_state.colliders;
    // When the object itself goes inactive, so does everything under it: its colliders leave the
    // world in their own OnDisable. When only this component stops, they move to the next body up
    // (or become static) and keep their contacts.
    bool treeGoing = !gameObject().activeInHierarchy();
    for (Collider2D* c : colliders) {
        c->Detach();
        if (treeGoing) {
            m_state.world->MarkPending(*c);
        } else {
            c->Attach();
        }
    }
    m_state.colliders.clear();
}

// ---- Mass ------------------------------------------------------------------------------------

void Rigidbody2D::ApplyMass() {
    // Box2D would take the mass from fixture density alone, so this computes mass, centre and
    // inertia itself and sets them over Box2D's values. Call it again after any Box2D call that
    // resets the mass data, and after a change to the mass settings.
    b2Body* b = m_state.body;
    if (!b) {
        return;
    }
    if (m_bodyType != RigidbodyType2D::Dynamic) {
        b->ResetMassData();
        return;
    }
    float sumMass = 0;
    b2Vec2 sumCenter(0, 0);
    float sumInertia = 0; // about the body origin
    // Adds up the fixtures' masses, mass-weighted centres and inertias. Fixtures without density
    // have no mass and would add nothing.
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetDensity() <= 0) {
            continue;
        }
        b2MassData md;
        f->GetMassData(&md);
        sumMass += md.mass;
        sumCenter += md.mass * md.center;
        sumInertia += md.I;
    }
    b2Vec2 autoCenter = sumMass > 0 ? (1.0f / sumMass) * sumCenter : b2Vec2(0, 0);
    // Parallel axis rule: moves the inertia from the body origin to the centre of mass. One
    // fixture of mass 2 centred at (1, 0) with inertia 2.5 about the origin gives 2.5 - 2 * 1 =
    // 0.5.
    float autoInertia = sumMass > 0 ? sumInertia - sumMass * b2Dot(autoCenter, autoCenter) : 0;

    b2MassData out;
    float inertia;
    if (m_useAutoMass) {
        // A dynamic body needs a positive mass, so one without any dense collider gets 1.
        out.mass = sumMass > 0 ? sumMass : 1.0f;
        inertia = autoInertia;
    } else {
        // A set mass keeps the shape of the colliders' mass distribution, scaled.
        out.mass = m_mass;
        // Continuing the example, a set mass of 4 doubles the 0.5 to 1. With no collider mass
        // there is no shape to scale, and the inertia stays 0.
        inertia = sumMass > 0 ? autoInertia * (m_mass / sumMass) : 0;
    }
    out.center = m_customCenterOfMass ? ToB2(m_centerOfMass) : autoCenter;
    // SetMassData expects inertia about the body origin, so the lever term goes back on, now with
    // the final mass and centre. In the example it is 4 * 1 = 4, and the inertia passed is 1 + 4 =
    // 5.
    float lever = out.mass * b2Dot(out.center, out.center);
    if (inertia > 0) {
        // Box2D subtracts the lever term again and asserts a positive rest.
        inertia = std::max(inertia, 1e-5f * lever + 1e-9f);
        out.I = inertia + lever;
    } else {
        // With zero inertia Box2D gives the body no inverse inertia, so torques and off-centre
        // hits do not turn it.
        out.I = 0;
    }
    b->SetMassData(&out);
}

float Rigidbody2D::mass() const {
    if (m_state.body && m_bodyType == RigidbodyType2D::Dynamic) {
        // Only a dynamic body has a mass in Box2D; the others read 0 there, so they report the set
        // mass instead.
        return m_state.body->GetMass();
    }
    return m_mass;
}

void Rigidbody2D::SetMass(float kilograms) {
    if (!Finite(kilograms, "mass")) {
        return;
    }
    // A mass of 0 becomes 0.0001 here. The finite test has to come first, because clamp lets a NaN
    // through. The value is stored even while auto mass is on and counts once that is turned off.
    float clamped = std::clamp(kilograms, kMinMass, kMaxMass);
    if (clamped != kilograms) {
        Log::Warning("physics: mass " + std::to_string(kilograms) + " of " + name() + " clamped to " +
                     std::to_string(clamped));
    }
    m_mass = clamped;
    ApplyMass();
}

void Rigidbody2D::SetUseAutoMass(bool automatic) {
    m_useAutoMass = automatic;
    ApplyMass();
}

float Rigidbody2D::inertia() const {
    if (!m_state.body || m_bodyType != RigidbodyType2D::Dynamic) {
        return 0;
    }
    b2Vec2 c = m_state.body->GetLocalCenter();
    // GetInertia is about the body origin. Taking the lever term off gives the value about the
    // centre of mass, undoing what ApplyMass added.
    return m_state.body->GetInertia() - m_state.body->GetMass() * b2Dot(c, c);
}

Vec2 Rigidbody2D::centerOfMass() const {
    if (m_state.body && m_bodyType == RigidbodyType2D::Dynamic) {
        return FromB2(m_state.body->GetLocalCenter());
    }
    return m_customCenterOfMass ? m_centerOfMass : Vec2{};
}

void Rigidbody2D::SetCenterOfMass(Vec2 local) {
    if (!Finite(local, "centre of mass")) {
        return;
    }
    m_customCenterOfMass = true;
    m_centerOfMass = local;
    ApplyMass();
}

void Rigidbody2D::ResetCenterOfMass() {
    m_customCenterOfMass = false;
    ApplyMass();
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (m_state.body) {
        return FromB2(m_state.body->GetWorldCenter());
    }
    return position();
}

// ---- Settings --------------------------------------------------------------------------------

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    // Setting the same type again must not reach the code below, which would disturb the body's
    // contacts for nothing.
    if (type == m_bodyType) {
        return;
    }
    m_bodyType = type;
    if (m_state.body) {
        // Box2D drops the body's contacts here and makes them again in the next step; the
        // contact pairs stay, so nothing is reported unless the touch really ends.
        m_state.body->SetType(NativeType(type));
        // SetType leaves finding the new contacts to the end of the next step, too late for
        // them to count in it; a transform set asks for them at the start of the step.
        m_state.body->SetTransform(m_state.body->GetPosition(), m_state.body->GetAngle());
        // SetType resets the mass data from fixture density, so the chosen mass and centre have to
        // be set again.
        ApplyMass();
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic) {
    // Passing false also turns a Static body into a Dynamic one.
    SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

void Rigidbody2D::SetSimulated(bool simulated) {
    if (simulated == m_simulated) {
        return;
    }
    m_simulated = simulated;
    if (!m_state.body) {
        return;
    }
    m_state.body->SetEnabled(simulated);
    if (!simulated) {
        for (Collider2D* c : m_state.colliders) {
            m_state.world->ForgetContacts(*c);
        }
    }
}

void Rigidbody2D::SetDrag(float drag) {
    if (!Finite(drag, "drag")) {
        return;
    }
    // Negative drag would speed the body up. With drag 2 and a step of 0.02 s, the velocity is
    // divided by 1 + 0.04 in each step.
    m_drag = std::max(0.0f, drag);
    if (m_state.body) {
        m_state.body->SetLinearDamping(m_drag);
    }
}

void Rigidbody2D::SetAngularDrag(float drag) {
    if (!Finite(drag, "angular drag")) {
        return;
    }
    m_angularDrag = std::max(0.0f, drag);
    if (m_state.body) {
        m_state.body->SetAngularDamping(m_angularDrag);
    }
}

void Rigidbody2D::SetGravityScale(float scale) {
    if (!Finite(scale, "gravity scale")) {
        return;
    }
    m_gravityScale = scale;
    if (m_state.body) {
        m_state.body->SetGravityScale(scale);
        // The solver skips sleeping bodies, so without this a resting body would ignore the new
        // gravity until something else woke it.
        m_state.body->SetAwake(true);
    }
}

void Rigidbody2D::SetConstraints(RigidbodyConstraints2D constraints) {
    // Drops bits that are not a known constraint. Only the rotation lock is passed to Box2D below;
    // the position locks are read from m_constraints in PrepareStep and FinishStep.
    m_constraints = constraints & RigidbodyConstraints2D::FreezeAll;
    if (m_state.body) {
        bool fixed = freezeRotation();
        // SetFixedRotation also clears the spin, so it is called only when the lock really
        // changes, not when just a position lock does.
        if (fixed != m_state.body->IsFixedRotation()) {
            m_state.body->SetFixedRotation(fixed); // resets the mass data
            ApplyMass();
        }
    }
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    SetConstraints(freeze ? m_constraints | RigidbodyConstraints2D::FreezeRotation
                          : m_constraints & ~RigidbodyConstraints2D::FreezeRotation);
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode) {
    m_collisionDetection = mode;
    if (m_state.body) {
        m_state.body->SetBullet(mode == CollisionDetectionMode2D::Continuous);
    }
}

// ---- Motion ----------------------------------------------------------------------------------

Vec2 Rigidbody2D::velocity() const {
    return m_state.body ? FromB2(m_state.body->GetLinearVelocity()) : m_state.velocity;
}

void Rigidbody2D::SetVelocity(Vec2 unitsPerSecond) {
    if (!Finite(unitsPerSecond, "velocity")) {
        return;
    }
    if (m_state.body) {
        // Box2D ignores this for a static body and wakes the others if the velocity is not zero.
        m_state.body->SetLinearVelocity(ToB2(unitsPerSecond));
    } else {
        m_state.velocity = unitsPerSecond;
    }
}

float Rigidbody2D::angularVelocity() const {
    float w = m_state.body ? m_state.body->GetAngularVelocity() : m_state.angularVelocity;
    return w * kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!Finite(degreesPerSecond, "angular velocity")) {
        return;
    }
    // Both the body and the stored value use radians; angularVelocity() turns either one back into
    // degrees.
    float w = degreesPerSecond * kDeg2Rad;
    if (m_state.body) {
        m_state.body->SetAngularVelocity(w);
    } else {
        m_state.angularVelocity = w;
    }
}

Vec2 Rigidbody2D::position() const {
    if (m_state.body) {
        return FromB2(m_state.body->GetPosition());
    }
    return transform().Position().xy();
}

float Rigidbody2D::rotation() const {
    if (m_state.body) {
        // Box2D counts whole turns, so this can read 370, while the transform used below knows no
        // such turns.
        return m_state.body->GetAngle() * kRad2Deg;
    }
    return transform().EulerAngles().z;
}

void Rigidbody2D::SetPosition(Vec2 position) {
    if (!Finite(position, "position")) {
        return;
    }
    // Outside the world the transform is the only pose there is, and OnEnable will start the body
    // from it.
    if (!m_state.body) {
        Vec3 p = transform().Position();
        transform().SetPosition({position.x, position.y, p.z});
        return;
    }
    // A jump, not a motion: nothing on the way is pushed. WriteTransform then stores the new
    // version, so this change is not taken for an outside move of the transform. SetTransform must
    // not run while Box2D is stepping.
    m_state.body->SetTransform(ToB2(position), m_state.body->GetAngle());
    m_state.body->SetAwake(true);
    WriteTransform();
}

void Rigidbody2D::SetRotation(float degrees) {
    if (!Finite(degrees, "rotation")) {
        return;
    }
    if (!m_state.body) {
        Vec3 e = transform().EulerAngles();
        transform().SetEulerAngles({e.x, e.y, degrees});
        return;
    }
    m_state.body->SetTransform(m_state.body->GetPosition(), degrees * kDeg2Rad);
    m_state.body->SetAwake(true);
    WriteTransform();
}

void Rigidbody2D::MovePosition(Vec2 position) {
    if (!Finite(position, "move target")) {
        return;
    }
    // Only notes the target; PrepareStep turns it into motion. A later call overwrites it, and one
    // made outside the world waits for the first step after the body enters.
    m_state.movePending = true;
    m_state.moveTarget = position;
}

void Rigidbody2D::MoveRotation(float degrees) {
    if (!Finite(degrees, "rotation target")) {
        return;
    }
    m_state.rotatePending = true;
    m_state.rotateTarget = degrees;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    // Unlike a velocity, a force given outside the world is dropped, not kept for later.
    if (!m_state.body || !Finite(force, "force")) {
        return;
    }
    // On a body of mass 2, an impulse of 4 changes the velocity by 2 at once, while a force of 4
    // over a 0.02 s step changes it by only 0.04.
    if (mode == ForceMode2D::Impulse) {
        m_state.body->ApplyLinearImpulseToCenter(ToB2(force), true);
    } else {
        m_state.body->ApplyForceToCenter(ToB2(force), true);
    }
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode) {
    if (!m_state.body || !Finite(force, "force") || !Finite(worldPoint, "force point")) {
        return;
    }
    if (mode == ForceMode2D::Impulse) {
        // The turning part comes from the distance between the point and the centre of mass: an
        // upward impulse of 2 applied 3 units to the right of it adds an angular impulse of 6.
        m_state.body->ApplyLinearImpulse(ToB2(force), ToB2(worldPoint), true);
    } else {
        m_state.body->ApplyForce(ToB2(force), ToB2(worldPoint), true);
    }
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!m_state.body || !Finite(torque, "torque")) {
        return;
    }
    if (mode == ForceMode2D::Impulse) {
        m_state.body->ApplyAngularImpulse(torque, true);
    } else {
        m_state.body->ApplyTorque(torque, true);
    }
}

void Rigidbody2D::Sleep() {
    if (m_state.body) {
        m_state.body->SetAwake(false); // Box2D clears velocities and forces
    }
}

void Rigidbody2D::WakeUp() {
    if (m_state.body) {
        m_state.body->SetAwake(true);
    }
}

bool Rigidbody2D::IsSleeping() const {
    return m_state.body && !m_state.body->IsAwake();
}

bool Rigidbody2D::IsTouchingLayers(int layerMask) const {
    // A body without colliders touches nothing, since any_of over an empty list is false.
    return std::any_of(m_state.colliders.begin(), m_state.colliders.end(),
                       [&](const Collider2D* c) { return c->IsTouchingLayers(layerMask); });
}

bool Rigidbody2D::IsTouching(const Collider2D& collider) const {
    return std::any_of(m_state.colliders.begin(), m_state.colliders.end(),
                       [&](const Collider2D* c) { return c->IsTouching(collider); });
}

// ---- Step ------------------------------------------------------------------------------------

void Rigidbody2D::WriteTransform() {
    // Needs a live body. Copies its pose to the transform, then records pose and version as the
    // state in which both agree.
    Transform& t = transform();
    b2Vec2 p = m_state.body->GetPosition();
    float a = m_state.body->GetAngle();
    Vec3 current = t.Position();
    t.SetPosition({p.x, p.y, current.z});
    Quat r = t.Rotation();
    // A rotation purely about z is rebuilt from the body's angle, so no rounding error builds up
    // over many steps. The quaternion takes half the angle: 90 degrees gives sin and cos of 45,
    // about 0.707 each.
    if (r.x == 0.0f && r.y == 0.0f) {
        t.SetRotation({0, 0, std::sin(a * 0.5f), std::cos(a * 0.5f)});
    } else {
        // Keep a tilt about x or y (a 3-D model): replace only the turn about z, applied first.
        t.SetRotation(r * Quat::Euler(0, 0, a * kRad2Deg - r.EulerAngles().z));
    }
    m_state.pulledPosition = {p.x, p.y};
    m_state.pulledAngle = a;
    // Must be read after both setters above, or the transform's own new version would look like an
    // outside change.
    m_state.version = t.Version();
}

void Rigidbody2D::PushPose() {
    Transform& t = transform();
    // Recorded even when the early return below is taken, so a change that moved nothing here
    // counts as seen.
    m_state.version = t.Version();
    Vec3 p = t.Position();
    b2Body* b = m_state.body;
    // The transform knows the angle only modulo 360: keep the body's whole turns.
    float current = b->GetAngle() * kRad2Deg;
    // For a body at 730 degrees and a transform at 20, the shortest difference is 10, so the body
    // goes to 740 and not back to 20.
    float angle = current + math::DeltaAngle(current, t.EulerAngles().z);
    b2Vec2 bp = b->GetPosition();
    // The angle gets a small tolerance because it has been through radians and a quaternion, and
    // an exact test would wake resting bodies over rounding.
    if (p.x == bp.x && p.y == bp.y && std::fabs(angle - current) < 1e-4f) {
        return; // scaled, or a parent moved nothing that matters
    }
    b->SetTransform({p.x, p.y}, angle * kDeg2Rad);
    b->SetAwake(true);
    m_state.pulledPosition = {p.x, p.y};
    // Reads the angle back from the body because PullPose compares it exactly.
    m_state.pulledAngle = b->GetAngle();
}

// `seconds` must be above 0, as a pending move divides by it.
void Rigidbody2D::PrepareStep(float seconds) {
    b2Body* b = m_state.body;
    if (m_state.movePending || m_state.rotatePending) {
        // The solver does not move static bodies by velocity, so the target pose is set directly.
        if (m_bodyType == RigidbodyType2D::Static) {
            b2Vec2 p = m_state.movePending ? ToB2(m_state.moveTarget) : b->GetPosition();
            float a = m_state.rotatePending ? m_state.rotateTarget * kDeg2Rad : b->GetAngle();
            b->SetTransform(p, a);
        } else {
            // A velocity for this step only carries the body to the target and lets it push and
            // carry whatever it touches on the way.
            m_state.savedVelocity = FromB2(b->GetLinearVelocity());
            m_state.savedAngularVelocity = b->GetAngularVelocity();
            m_state.moving = true;
            if (m_state.movePending) {
                // The velocity that covers the whole gap in one step: from x = 1 to 1.5 in 0.02 s
                // takes 25 units per second.
                b2Vec2 delta = ToB2(m_state.moveTarget) - b->GetPosition();
                b->SetLinearVelocity((1.0f / seconds) * delta);
            }
            if (m_state.rotatePending) {
                // The difference is not wrapped: from 350 degrees to a target of 10 the spin
                // points back over 340 degrees, not forward over 20.
                b->SetAngularVelocity((m_state.rotateTarget * kDeg2Rad - b->GetAngle()) / seconds);
            }
            b->SetAwake(true);
        }
        m_state.movePending = m_state.rotatePending = false;
    }
    // Runs after the move above, so a locked axis wins over MovePosition. The position is taken
    // anew before each step, so a SetPosition between steps still counts on a locked axis.
    if (Has(m_constraints, RigidbodyConstraints2D::FreezePositionX) ||
        Has(m_constraints, RigidbodyConstraints2D::FreezePositionY)) {
        m_state.frozenPosition = FromB2(b->GetPosition());
        b2Vec2 v = b->GetLinearVelocity();
        if (Has(m_constraints, RigidbodyConstraints2D::FreezePositionX)) {
            v.x = 0;
        }
        if (Has(m_constraints, RigidbodyConstraints2D::FreezePositionY)) {
            v.y = 0;
        }
        b->SetLinearVelocity(v);
    }
}

void Rigidbody2D::FinishStep() {
    b2Body* b = m_state.body;
    // The saved velocity goes back before the locks are applied, since it may have a part along a
    // locked axis that has to be cleared below.
    if (m_state.moving) {
        m_state.moving = false;
        b->SetLinearVelocity(ToB2(m_state.savedVelocity));
        b->SetAngularVelocity(m_state.savedAngularVelocity);
    }
    bool freezeX = Has(m_constraints, RigidbodyConstraints2D::FreezePositionX);
    bool freezeY = Has(m_constraints, RigidbodyConstraints2D::FreezePositionY);
    if (freezeX || freezeY) {
        // Box2D has no per-axis lock: put the locked coordinate back after the solver.
        b2Vec2 p = b->GetPosition();
        b2Vec2 v = b->GetLinearVelocity();
        b2Vec2 want = p;
        if (freezeX) {
            want.x = m_state.frozenPosition.x;
            v.x = 0;
        }
        if (freezeY) {
            want.y = m_state.frozenPosition.y;
            v.y = 0;
        }
        // SetTransform makes Box2D update the body's fixtures in the broad phase, so it is left
        // out when the solver did not shift the locked coordinate.
        if (want.x != p.x || want.y != p.y) {
            b->SetTransform(want, b->GetAngle());
        }
        // Also removes any speed that contacts gave the body along a locked axis during the step.
        b->SetLinearVelocity(v);
    }
}

bool Rigidbody2D::PullPose() {
    b2Body* b = m_state.body;
    if (m_bodyType == RigidbodyType2D::Static) {
        return false;
    }
    b2Vec2 p = b->GetPosition();
    // Exact comparison is right here because the recorded values are copies of the body's own. A
    // body at rest costs no transform write, but a transform changed since the last agreement is
    // overwritten with the body's pose.
    if (p.x == m_state.pulledPosition.x && p.y == m_state.pulledPosition.y &&
        b->GetAngle() == m_state.pulledAngle && transform().Version() == m_state.version) {
        return false;
    }
    WriteTransform();
    return true;
}

} // namespace engine
