/*
 * Checks how rigid bodies turn calls such as moves, forces, sleep and settings into motion, and
 * how bodies, transforms and authored templates stay in agreement. Most tests build objects in the
 * fixture's scene, change a body or its transform, and advance with Frames, where one frame is one
 * 0.02 s step. What holds right after a call is often checked apart from what holds after the
 * step, so the Frames calls between checks matter. The template round trip works on detached
 * objects and needs no world.
 */
#include "PhysicsKit.h"

#include "engine/assets/Template.h"
#include "engine/physics/PhysicsComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::ForceMode2D;
using engine::GameObject;
using engine::PhysicsWorld;
using engine::Rigidbody2D;
using engine::RigidbodyConstraints2D;
using engine::RigidbodyType2D;
using engine::Vec2;
using engine::Vec3;

namespace {

/// Runs a hook in every FixedUpdate, before the physics step.
class StepHook : public engine::Component {
    ENGINE_COMPONENT(StepHook)

public:
    // May be empty, which leaves the component idle; a test stops its hook by assigning nullptr.
    // Lambdas stored here capture test locals by reference, so no step may run the hook after
    // those locals are gone.
    std::function<void(StepHook&)> hook;

protected:
    void FixedUpdate() override {
        if (hook) {
            hook(*this);
        }
    }
};

// Fixture for bodies whose motion must be predictable to the digit.
class BodyTest : public test::PhysicsTest {
protected:
    /// A free body (no gravity, no drag) with a 1x1 box.
    Rigidbody2D* Floating(const std::string& name, Vec2 at, float mass = 1) {
        GameObject* g = Make(name, at);
        auto* rb = g->AddComponent<Rigidbody2D>();
        // With gravity and angular drag off, a change in velocity comes from the test's own calls,
        // so the expected values can be worked out by hand.
        rb->SetGravityScale(0);
        rb->SetAngularDrag(0);
        rb->SetMass(mass);
        g->AddComponent<BoxCollider2D>();
        return rb;
    }
};

TEST_F(BodyTest, KinematicMovePositionArrivesInTheNextStepAndCarriesWhatRidesOnIt) {
    GameObject* plank = Make("plank", {0, 0});
    auto* rb = plank->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    auto* plankBox = plank->AddComponent<BoxCollider2D>();
    plankBox->SetSize({6, 0.5f});
    plankBox->SetSharedMaterial({1.0f, 0.0f});
    GameObject* rider = Make("rider", {0, 0.5f});
    auto* riderBody = rider->AddComponent<Rigidbody2D>();
    rider->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    rider->GetComponent<BoxCollider2D>()->SetSharedMaterial({1.0f, 0.0f});
    // The plank's top is at 0.25 and the rider's underside at 0.5 - 0.25 = 0.25, so they start
    // just in contact. These steps let the contact settle before the plank moves.
    Frames(10);

    auto* mover = plank->AddComponent<StepHook>();
    Vec2 target;
    // Each step aims 0.05 ahead of the body's current position, so the target has to be taken
    // afresh inside the hook; a fixed target would stop the plank after one step.
    mover->hook = [&](StepHook&) {
        target = rb->position() + Vec2{0.05f, 0};
        rb->MovePosition(target);
        EXPECT_NEAR(rb->position().x, target.x - 0.05f, 1e-5f) << "the move waits for the step";
    };
    Frames(40);
    // 40 steps of 0.05 give 2.0.
    EXPECT_NEAR(rb->position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(rb->position().x, target.x, 1e-5f);
    EXPECT_NEAR(plank->transform().Position().x, rb->position().x, 1e-6f);
    EXPECT_EQ(rb->velocity(), (Vec2{0, 0})) << "the move's velocity lasts one step";
    // The plank runs at 0.05 / 0.02 = 2.5 units per second from its first step while the rider
    // starts from rest, so the rider may trail the plank's 2.0 by up to 0.6.
    EXPECT_GT(riderBody->position().x, 1.4f) << "the rider is carried";
    EXPECT_TRUE(riderBody->IsTouching(*plankBox));

    // Without the hook no new MovePosition is issued, so the next step carries out the rotation
    // alone.
    mover->hook = nullptr;
    rb->MoveRotation(30);
    EXPECT_NEAR(rb->rotation(), 0, 1e-6f);
    Frames(1);
    EXPECT_NEAR(rb->rotation(), 30, 1e-3f);
    EXPECT_NEAR(plank->transform().EulerAngles().z, 30, 1e-3f);
    // The turn of 30 degrees in one step needs a large spin, which must be gone once the step is
    // over.
    EXPECT_EQ(rb->angularVelocity(), 0);
}

TEST_F(BodyTest, ForceActsOverTheStepAndImpulseAtOnce) {
    struct Case {
        ForceMode2D mode;
        float amount;
        float beforeStep; // velocity right after the call
        float afterStep;
    };
    // Mass 2, one 0.02 s step: a 10 N force adds 10 / 2 * 0.02; a 10 N s impulse adds 10 / 2.
    const Case cases[] = {
        {ForceMode2D::Force, 10, 0, 0.1f},
        {ForceMode2D::Impulse, 10, 5, 5},
        {ForceMode2D::Force, -4, 0, -0.04f},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        // Counted up before use, so trace 0 belongs to body1. The bodies start at x = 3, 6 and 9,
        // far enough apart that 1x1 boxes from earlier cases, still in the scene, do not touch
        // later ones.
        ++i;
        Rigidbody2D* rb = Floating("body" + std::to_string(i), {static_cast<float>(i) * 3, 0}, 2);
        rb->AddForce({c.amount, 0}, c.mode);
        EXPECT_NEAR(rb->velocity().x, c.beforeStep, 1e-5f);
        Frames(1);
        EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-5f);
        // No new AddForce before this step: a force that was kept would raise the first case from
        // 0.1 to 0.2.
        Frames(1);
        EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-5f) << "a force lasts one step";
    }
}

TEST_F(BodyTest, AngularVelocityIsInDegreesAndRotationIsNotWrapped) {
    Rigidbody2D* rb = Floating("wheel", {0, 0});
    rb->SetAngularVelocity(90);
    EXPECT_NEAR(rb->angularVelocity(), 90, 1e-3f);
    Frames(50); // one second
    EXPECT_NEAR(rb->rotation(), 90, 0.01f);
    EXPECT_NEAR(rb->gameObject().transform().EulerAngles().z, 90, 0.01f);

    // One second at 720 degrees per second adds two whole turns to the 90 already there: the body
    // reports 90 + 720 = 810, while the transform shows 810 - 720 = 90.
    rb->SetAngularVelocity(720);
    Frames(50);
    EXPECT_NEAR(rb->rotation(), 810, 0.05f);
    EXPECT_NEAR(rb->gameObject().transform().EulerAngles().z, 90, 0.05f);

    // An angular impulse changes the spin by impulse / inertia (radians), reported in degrees.
    rb->SetAngularVelocity(0);
    // Read from the body because it depends on mass and shape. An ideal 1x1 square of mass 1 has
    // 1/6, so an impulse of 0.5 gives 3 radians per second, about 172 degrees per second.
    float inertia = rb->inertia();
    ASSERT_GT(inertia, 0);
    rb->AddTorque(0.5f, ForceMode2D::Impulse);
    EXPECT_NEAR(rb->angularVelocity(), 0.5f / inertia * engine::kRad2Deg, 1e-2f);

    rb->SetFreezeRotation(true);
    // Clears the spin left by the impulse above, so that a nonzero result could come only from the
    // torque on the frozen body.
    rb->SetAngularVelocity(0);
    rb->AddTorque(5, ForceMode2D::Impulse);
    Frames(5);
    EXPECT_EQ(rb->angularVelocity(), 0);
}

TEST_F(BodyTest, TransformAndBodyFollowEachOther) {
    GameObject* g = Make("box", {0, 5});
    // A z the 2D body has no notion of; it shows whether the pull from the body overwrites the
    // whole position or just x and y.
    g->transform().SetLocalPosition({0, 5, 3});
    auto* rb = g->AddComponent<Rigidbody2D>();
    g->AddComponent<BoxCollider2D>();
    Frames(10);
    // Pulled after each step: x, y and the turn; the z position stays.
    Vec3 p = g->transform().Position();
    EXPECT_LT(p.y, 5.0f);
    EXPECT_EQ(p.x, rb->position().x);
    EXPECT_EQ(p.y, rb->position().y);
    EXPECT_EQ(p.z, 3.0f);

    // Pushed before the next step when code moves the transform.
    g->transform().SetPosition({10, 20, 3});
    Frames(1);
    EXPECT_EQ(rb->position().x, 10.0f);
    // Gravity still acts in this step. Even with the speed of the ten earlier steps kept, 11 *
    // 0.02 * 9.81 is about 2.16 units per second, a drop of about 0.04, within the tolerance.
    EXPECT_NEAR(rb->position().y, 20.0f, 0.1f);
    g->transform().SetEulerAngles({0, 0, 30});
    EXPECT_NEAR(rb->rotation(), 0, 1e-4f) << "not before the step";
    Frames(1);
    EXPECT_NEAR(rb->rotation(), 30, 1e-3f);

    // The transform knows the turn modulo 360; the body keeps its whole turns.
    rb->SetRotation(370);
    EXPECT_NEAR(g->transform().EulerAngles().z, 10, 1e-3f) << "written at once";
    g->transform().SetEulerAngles({0, 0, 20});
    Frames(1);
    // The transform went from 10 to 20 degrees, and that difference is added to the body's own
    // angle: 370 + 10 = 380, not 20.
    EXPECT_NEAR(rb->rotation(), 380, 1e-3f);

    // A child collider moved by code moves on the body.
    GameObject* child = Make("bumper", {1, 0}, g);
    auto* bumper = child->AddComponent<CircleCollider2D>();
    bumper->SetRadius(0.25f);
    // Turns the body back to zero so that the child's local x offset lies along world x, which the
    // bounds checks below rely on.
    rb->SetRotation(0);
    Frames(1);
    EXPECT_NEAR(bumper->bounds().center().x - rb->position().x, 1, 1e-3f);
    child->transform().SetLocalPosition({2, 0, 0});
    Frames(1);
    EXPECT_NEAR(bumper->bounds().center().x - rb->position().x, 2, 1e-3f);
}

TEST_F(BodyTest, BodyUnderAMovedParentFollowsIt) {
    GameObject* piece = Make("piece", {100, 0});
    GameObject* block = Make("block", {1, 0}, piece);
    auto* rb = block->AddComponent<Rigidbody2D>();
    // Kinematic, so gravity does not disturb the exact position comparisons.
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    block->AddComponent<BoxCollider2D>();
    // The body starts at the object's world position, 100 + 1, before a step has run.
    EXPECT_EQ(rb->position(), (Vec2{101, 0}));
    piece->transform().SetPosition({200, 5, 0});
    Frames(1);
    EXPECT_EQ(rb->position(), (Vec2{201, 5}));
    // A static collider (no body) moves with its object too.
    GameObject* wall = Make("wall", {0, 0}, piece);
    auto* box = wall->AddComponent<BoxCollider2D>();
    piece->transform().SetPosition({300, 0, 0});
    Frames(1);
    EXPECT_NEAR(box->bounds().center().x, 300, 1e-3f);
    // 0.2 off the centre lies inside the default 1x1 box, so the point query must see the moved
    // shape as well as the bounds.
    EXPECT_TRUE(box->OverlapPoint({300.2f, 0.2f}));
}

TEST_F(BodyTest, SleepClearsVelocityUntilSomethingWakesTheBody) {
    Rigidbody2D* rb = Floating("car", {0, 0});
    rb->SetVelocity({3, 0});
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity(), (Vec2{0, 0}));
    Frames(5);
    EXPECT_EQ(rb->position(), (Vec2{0, 0}));
    rb->SetPosition({1, 0});
    EXPECT_FALSE(rb->IsSleeping()) << "a teleport wakes the body";
    // The teleport woke the body, so it has to sleep again before AddForce can show that it wakes
    // one too.
    rb->Sleep();
    rb->AddForce({1, 0});
    EXPECT_TRUE(rb->IsAwake());
}

TEST_F(BodyTest, DragMassAndSettingsMadeBeforeTheBodyExists) {
    Rigidbody2D* rb = Floating("drag", {0, 0});
    rb->SetDrag(5);
    rb->SetVelocity({10, 0});
    Frames(1);
    // Drag divides the velocity by 1 + step * drag: 10 / 1.1 is about 9.09 after one step.
    EXPECT_NEAR(rb->velocity().x, 10.0f / (1.0f + 0.02f * 5.0f), 1e-4f);

    rb->SetMass(3);
    EXPECT_NEAR(rb->mass(), 3, 1e-6f);
    {
        // A mass of zero is refused with one log line and the body keeps a positive mass. The
        // inner scope limits the capture to this call.
        test::LogCapture log;
        rb->SetMass(0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_GT(rb->mass(), 0);
    }
    rb->GetComponent<BoxCollider2D>()->SetSize({2, 1});
    rb->SetUseAutoMass(true);
    // The computed mass replaces the 3 set by hand: 2 * 1 * 1 = 2.
    EXPECT_NEAR(rb->mass(), 2, 1e-4f) << "density 1 times area";

    GameObject* later = Make("later", {0, 0});
    // On an inactive object the body is not in the world, so the settings below must be held by
    // the component and applied when activation creates the body.
    later->SetActive(false);
    auto* pre = later->AddComponent<Rigidbody2D>();
    pre->SetBodyType(RigidbodyType2D::Kinematic);
    pre->SetVelocity({1, 2});
    pre->SetAngularVelocity(45);
    EXPECT_FALSE(pre->inWorld());
    later->SetActive(true);
    ASSERT_TRUE(pre->inWorld());
    EXPECT_EQ(pre->velocity(), (Vec2{1, 2}));
    EXPECT_NEAR(pre->angularVelocity(), 45, 1e-3f);
    Frames(1);
    // One step at 2 units per second: 2 * 0.02 = 0.04.
    EXPECT_NEAR(pre->position().y, 0.04f, 1e-5f) << "kinematic: no gravity";
}

TEST_F(BodyTest, FrozenAxesStayPut) {
    GameObject* g = Make("slider", {0, 2});
    auto* rb = g->AddComponent<Rigidbody2D>();
    g->AddComponent<BoxCollider2D>();
    rb->SetConstraints(RigidbodyConstraints2D::FreezePositionX | RigidbodyConstraints2D::FreezeRotation);
    EXPECT_TRUE(rb->freezeRotation());
    rb->AddForce({5, 0}, ForceMode2D::Impulse);
    rb->AddTorque(3, ForceMode2D::Impulse);
    Frames(10);
    // Exact comparison: the impulse must leave no trace on a frozen axis, not even a small drift,
    // while y stays free to fall.
    EXPECT_EQ(rb->position().x, 0.0f);
    EXPECT_LT(rb->position().y, 2.0f);
    EXPECT_EQ(rb->rotation(), 0.0f);
}

TEST_F(BodyTest, NonFiniteInputIsRefused) {
    Rigidbody2D* rb = Floating("car", {0, 0});
    test::LogCapture log;
    float nan = std::numeric_limits<float>::quiet_NaN();
    rb->SetVelocity({nan, 0});
    rb->AddForce({0, std::numeric_limits<float>::infinity()});
    rb->SetPosition({nan, nan});
    world.SetGravity({nan, 0});
    // One line for each of the four refused calls.
    EXPECT_EQ(log.lines.size(), 4u);
    // A step is run because a bad value that had slipped into velocity, force or gravity would
    // show in the position only after integration.
    Frames(1);
    EXPECT_EQ(rb->position(), (Vec2{0, 0}));
    EXPECT_EQ(world.gravity(), (Vec2{0, -9.81f}));
}

TEST(PhysicsTemplates, EveryAuthoredFieldSurvivesATemplateRoundTrip) {
    engine::RegisterPhysicsComponents();
    // Every field away from its default, so a field left out of VisitFields shows.
    auto root = GameObject::CreateDetached("car");
    auto* rb = root->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetSimulated(false);
    rb->SetUseAutoMass(true);
    rb->SetMass(2.5f);
    rb->SetDrag(0.3f);
    rb->SetAngularDrag(0.7f);
    rb->SetGravityScale(-2);
    rb->SetConstraints(RigidbodyConstraints2D::FreezePositionY | RigidbodyConstraints2D::FreezeRotation);
    rb->SetCollisionDetectionMode(engine::CollisionDetectionMode2D::Continuous);
    rb->SetCenterOfMass({0.25f, -0.5f});
    auto* box = root->AddComponent<BoxCollider2D>();
    box->SetSize({2, 0.5f});
    box->SetEdgeRadius(0.05f);
    box->SetIsTrigger(true);
    box->SetOffset({0.1f, 0.2f});
    box->SetDensity(3);
    box->SetSharedMaterial({0.9f, 0.3f});
    auto* wheel = root->AddChild(GameObject::CreateDetached("wheel"))->AddComponent<CircleCollider2D>();
    wheel->SetRadius(0.42f);
    auto* hull = root->AddComponent<engine::PolygonCollider2D>();
    // An L shape with an inward corner at (1, 1). Its points must come back in the same order and
    // not be reduced to their convex outline.
    hull->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    auto* edge = root->AddComponent<engine::EdgeCollider2D>();
    edge->SetPoints({{0, 0}, {1, 0.5f}, {2, 0}});
    edge->SetEdgeRadius(0.1f);

    std::string error;
    auto json = engine::Template::Save(*root, error);
    ASSERT_TRUE(json) << error;
    auto copy = engine::Template::Parse(*json, "car.json", error);
    ASSERT_TRUE(copy) << error;

    auto* rb2 = copy->GetComponent<Rigidbody2D>();
    ASSERT_TRUE(rb2);
    EXPECT_EQ(rb2->bodyType(), RigidbodyType2D::Kinematic);
    EXPECT_FALSE(rb2->simulated());
    EXPECT_TRUE(rb2->useAutoMass());
    // The authored mass must survive even though auto mass is on.
    EXPECT_FLOAT_EQ(rb2->mass(), 2.5f);
    EXPECT_FLOAT_EQ(rb2->drag(), 0.3f);
    EXPECT_FLOAT_EQ(rb2->angularDrag(), 0.7f);
    EXPECT_FLOAT_EQ(rb2->gravityScale(), -2);
    EXPECT_EQ(rb2->constraints(), rb->constraints());
    EXPECT_EQ(rb2->collisionDetectionMode(), engine::CollisionDetectionMode2D::Continuous);
    EXPECT_EQ(rb2->centerOfMass(), (Vec2{0.25f, -0.5f}));
    auto* box2 = copy->GetComponent<BoxCollider2D>();
    ASSERT_TRUE(box2);
    EXPECT_EQ(box2->size(), box->size());
    EXPECT_FLOAT_EQ(box2->edgeRadius(), 0.05f);
    EXPECT_TRUE(box2->isTrigger());
    EXPECT_EQ(box2->offset(), box->offset());
    EXPECT_FLOAT_EQ(box2->density(), 3);
    EXPECT_EQ(box2->sharedMaterial(), box->sharedMaterial());
    // Reached through the child's name, so the hierarchy and the name have to survive as well as
    // the radius.
    EXPECT_FLOAT_EQ(copy->transform().Find("wheel")->gameObject().GetComponent<CircleCollider2D>()->radius(),
                    0.42f);
    EXPECT_EQ(copy->GetComponent<engine::PolygonCollider2D>()->points(), hull->points());
    EXPECT_EQ(copy->GetComponent<engine::EdgeCollider2D>()->points(), edge->points());
    EXPECT_FLOAT_EQ(copy->GetComponent<engine::EdgeCollider2D>()->edgeRadius(), 0.1f);
}

TEST_F(BodyTest, InstancesOfATemplateCopyAuthoredFieldsAndGetTheirOwnBodies) {
    auto tpl = GameObject::CreateDetached("crate");
    auto* rb = tpl->AddComponent<Rigidbody2D>();
    rb->SetMass(3);
    rb->SetDrag(2);
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    auto* box = tpl->AddComponent<BoxCollider2D>();
    box->SetSize({2, 3});
    box->SetIsTrigger(true);
    box->SetSharedMaterial({0.9f, 0.5f});
    EXPECT_FALSE(rb->inWorld()) << "a template is in no world";

    GameObject* a = scene.Instantiate(*tpl, Vec3{1, 0, 0}, engine::Quat{});
    GameObject* b = scene.Instantiate(*tpl, Vec3{5, 0, 0}, engine::Quat{});
    // One body per instance; the template adds none.
    EXPECT_EQ(world.nativeBodyCount(), 2u);
    for (GameObject* g : {a, b}) {
        auto* r = g->GetComponent<Rigidbody2D>();
        auto* c = g->GetComponent<BoxCollider2D>();
        ASSERT_TRUE(r->inWorld());
        EXPECT_EQ(r->bodyType(), RigidbodyType2D::Kinematic);
        EXPECT_EQ(r->drag(), 2);
        EXPECT_EQ(c->size(), (Vec2{2, 3}));
        EXPECT_TRUE(c->isTrigger());
        EXPECT_EQ(c->sharedMaterial(), (engine::PhysicsMaterial2D{0.9f, 0.5f}));
        // Each collider must be tied to the body of its own instance, not to the template's or the
        // other copy's.
        EXPECT_EQ(c->attachedRigidbody(), r);
    }
    EXPECT_EQ(a->GetComponent<Rigidbody2D>()->position(), (Vec2{1, 0}));
    engine::Destroy(a);
    // Destroy is deferred, so the count drops after a frame has run.
    Frames(1);
    EXPECT_EQ(world.nativeBodyCount(), 1u);
}

TEST_F(BodyTest, ReplacingTheWorldLeavesNoDanglingBodies) {
    Rigidbody2D* rb = Floating("car", {0, 0});
    scene.AddService(std::make_unique<PhysicsWorld>());
    EXPECT_FALSE(rb->inWorld());
    Frames(2); // the old world's hook is gone with it
    // The body does not join the new world by itself; switching it off and on creates it there.
    rb->SetEnabled(false);
    rb->SetEnabled(true);
    EXPECT_TRUE(rb->inWorld());
    // The new world is looked up through the scene, since the fixture's world was the one
    // replaced.
    EXPECT_EQ(PhysicsWorld::For(scene).nativeBodyCount(), 1u);
}

} // namespace
