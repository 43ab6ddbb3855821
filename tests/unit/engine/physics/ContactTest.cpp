#include "PhysicsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::Collision2D;
using engine::GameObject;
using engine::Quat;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;
using engine::Vec2;
using test::ContactProbe;

namespace {

using Lines = std::vector<std::string>;

/// Keeps a body sliding along x at a fixed speed, as the car's drive does.
class Driver : public engine::Component {
    ENGINE_COMPONENT(Driver)

public:
    float speed = 0;

protected:
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody2D>();
        rb->SetVelocity({speed, rb->velocity().y});
    }
};

class ContactTest : public test::PhysicsTest {
protected:
    /// A car: a body with a chassis box and two wheel circles on child objects, tilted so the
    /// rear wheel comes down first.
    GameObject* Car(Vec2 at, float tiltDeg) {
        GameObject* car = Make("car", at);
        car->SetTag("Player");
        car->transform().SetLocalRotation(Quat::Euler(0, 0, tiltDeg));
        car->AddComponent<Rigidbody2D>();
        car->AddComponent<BoxCollider2D>()->SetSize({2.4f, 0.4f});
        car->AddComponent<ContactProbe>(&journal);
        for (auto [name, x] : {std::pair{"rear", -1.0f}, std::pair{"front", 1.0f}}) {
            GameObject* wheel = Make(name, {x, -0.5f}, car);
            wheel->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
            wheel->AddComponent<ContactProbe>(&journal);
        }
        return car;
    }
};

TEST_F(ContactTest, TwoWheelsLandingOneAfterTheOtherBeginOnceEachAndEndWhenTheyLeave) {
    auto* track = Track("track", -50, 150, 400); // 0.5-unit segments: many seams to cross
    auto* trackProbe = track->gameObject().AddComponent<ContactProbe>(&journal);
    GameObject* car = Car({0, 2}, 12);
    auto* carProbe = car->GetComponent<ContactProbe>();
    auto* rear = car->transform().Find("rear")->gameObject().GetComponent<ContactProbe>();
    auto* front = car->transform().Find("front")->gameObject().GetComponent<ContactProbe>();
    std::vector<std::int64_t> landingSteps;
    carProbe->onEnter = [&](ContactProbe&, const Collision2D&) { landingSteps.push_back(world.stepCount()); };

    Frames(150);
    ASSERT_EQ(landingSteps.size(), 2u);
    EXPECT_LT(landingSteps[0], landingSteps[1]) << "the wheels should land in different steps";
    EXPECT_EQ(rear->enters, 1);
    EXPECT_EQ(front->enters, 1);
    EXPECT_EQ(trackProbe->enters, 2);
    EXPECT_EQ(carProbe->exits + trackProbe->exits, 0);
    // The rear wheel lands first; the body hears both wheels, the track hears each wheel.
    Lines landing = Take();
    EXPECT_EQ(std::count(landing.begin(), landing.end(), "car.Enter(track)"), 2);
    EXPECT_NE(landing.front().find("rear"), std::string::npos) << ::testing::PrintToString(landing);

    // Seen from the car, the track pushes up, and it was hit from above.
    const Collision2D& first = carProbe->collisions.front();
    ASSERT_GE(first.contactCount(), 1);
    EXPECT_GT(first.GetContact(0).normal.y, 0.9f);
    EXPECT_GT(first.relativeVelocity().y, 0.0f);
    EXPECT_EQ(&first.otherCollider().gameObject(), &car->transform().Find("rear")->gameObject());
    EXPECT_LT(trackProbe->collisions.front().GetContact(0).normal.y, -0.9f);

    // Driving over 40 seams per wheel begins and ends nothing.
    auto* driver = car->AddComponent<Driver>();
    driver->speed = 8;
    float x0 = car->transform().Position().x;
    Frames(100);
    EXPECT_GT(car->transform().Position().x - x0, 15.0f);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(car->GetComponent<Rigidbody2D>()->IsTouchingLayers());

    // Lifted off the track: each wheel ends once.
    driver->speed = 0;
    car->GetComponent<Rigidbody2D>()->SetPosition(car->GetComponent<Rigidbody2D>()->position() + Vec2{0, 5});
    Frames(1);
    EXPECT_EQ(carProbe->exits, 2);
    EXPECT_EQ(rear->exits, 1);
    EXPECT_EQ(front->exits, 1);
    EXPECT_EQ(trackProbe->exits, 2);
    EXPECT_FALSE(car->GetComponent<Rigidbody2D>()->IsTouchingLayers());
    EXPECT_EQ(world.touchingPairCount(), 0u);
}

TEST_F(ContactTest, AContactHandedOverInOneStepBeginsBeforeTheOldOneEnds) {
    for (auto [name, x] : {std::pair{"first", 0.0f}, std::pair{"second", 10.0f}}) {
        Make(name, {x, -0.5f})->AddComponent<BoxCollider2D>()->SetSize({4, 1});
    }
    GameObject* car = Make("car", {0, 0.25f});
    auto* rb = car->AddComponent<Rigidbody2D>();
    car->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    auto* probe = car->AddComponent<ContactProbe>(&journal);
    int touching = 0, landings = 0;
    probe->onEnter = [&](ContactProbe&, const Collision2D&) { landings += touching++ == 0 ? 1 : 0; };
    probe->onExit = [&](ContactProbe&, const Collision2D&) { --touching; };
    Frames(10);
    ASSERT_EQ(Take(), (Lines{"car.Enter(first)"}));

    rb->SetPosition({10, 0.25f}); // onto the second block: one step ends one contact and begins the other
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"car.Enter(second)", "car.Exit(first)"}));
    EXPECT_EQ(touching, 1);
    EXPECT_EQ(landings, 1) << "a counter of contacts never dropped to zero";
}

TEST_F(ContactTest, TriggerReportsEnterOnceStayEveryStepAndExitOnce) {
    GameObject* gate = Make("gate", {0, 0});
    auto* box = gate->AddComponent<BoxCollider2D>();
    box->SetSize({1, 4});
    box->SetIsTrigger(true);
    auto* gateProbe = gate->AddComponent<ContactProbe>(&journal);

    GameObject* ball = Make("ball", {-3, 0});
    auto* rb = ball->AddComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    rb->SetVelocity({5, 0}); // 0.1 units per step through a gate 1 unit wide
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    auto* ballProbe = ball->AddComponent<ContactProbe>(&journal);

    std::map<std::string, std::vector<std::int64_t>> steps;
    auto stamp = [&](const char* what) {
        return [&, what](ContactProbe& p, Collider2D&) {
            steps[p.gameObject().name() + what].push_back(world.stepCount());
        };
    };
    for (ContactProbe* p : {gateProbe, ballProbe}) {
        p->onTriggerEnter = stamp(".enter");
        p->onTriggerStay = stamp(".stay");
        p->onTriggerExit = stamp(".exit");
    }
    Frames(80);

    for (const std::string who : {"gate", "ball"}) {
        SCOPED_TRACE(who);
        const auto& enter = steps[who + ".enter"];
        const auto& stay = steps[who + ".stay"];
        const auto& exit = steps[who + ".exit"];
        ASSERT_EQ(enter.size(), 1u);
        ASSERT_EQ(exit.size(), 1u);
        ASSERT_GE(stay.size(), 10u);
        // A stay in every step from the entering one to the last one inside, none after.
        EXPECT_EQ(stay.front(), enter.front());
        for (std::size_t i = 1; i < stay.size(); ++i) {
            EXPECT_EQ(stay[i], stay[i - 1] + 1);
        }
        EXPECT_EQ(exit.front(), stay.back() + 1);
    }
    EXPECT_EQ(gateProbe->stays, ballProbe->stays);
    EXPECT_EQ(gateProbe->enters + gateProbe->exits, 0) << "a trigger makes no collisions";
    // In the entering step both sides hear the enter before any stay.
    Lines lines = Take();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].find("TriggerEnter"), lines[0].find('.') + 1);
    EXPECT_EQ(lines[1].find("TriggerEnter"), lines[1].find('.') + 1);
    EXPECT_EQ(ball->transform().Position().x > 1.0f, true) << "a trigger does not stop a body";
}

TEST_F(ContactTest, ChildColliderReportsToItsObjectAndTheBodysAndKeepsItsOwnTagAndLayer) {
    GameObject* ground = Make("ground", {0, -1});
    ground->SetTag("Map");
    ground->SetLayer(8);
    auto* groundBox = ground->AddComponent<BoxCollider2D>();
    groundBox->SetSize({20, 1});
    auto* groundProbe = ground->AddComponent<ContactProbe>(&journal);

    GameObject* car = Make("car", {0, 1});
    car->SetTag("Player");
    auto* rb = car->AddComponent<Rigidbody2D>();
    car->AddComponent<ContactProbe>(&journal);
    GameObject* crash = Make("crash", {0.5f, 0}, car);
    crash->SetTag("Die");
    crash->SetLayer(12);
    auto* crashBox = crash->AddComponent<BoxCollider2D>();
    crashBox->SetSize({0.5f, 0.5f});
    crash->AddComponent<ContactProbe>(&journal);
    EXPECT_EQ(crashBox->attachedRigidbody(), rb);
    EXPECT_EQ(groundBox->attachedRigidbody(), nullptr);

    bool checked = false;
    groundProbe->onEnter = [&](ContactProbe&, const Collision2D& c) {
        checked = true;
        EXPECT_EQ(&c.collider(), crashBox);
        EXPECT_TRUE(c.collider().CompareTag("Die"));
        EXPECT_EQ(c.collider().gameObject().layer(), 12);
        EXPECT_EQ(&c.gameObject(), car) << "the other side's object is its body's";
        EXPECT_EQ(c.rigidbody(), rb);
        EXPECT_EQ(&c.otherCollider(), groundBox);
        EXPECT_EQ(c.otherRigidbody(), nullptr);
    };
    Frames(60);
    ASSERT_TRUE(checked);
    // One pair: one side's receivers, then the other's (the child first, then its body).
    Lines a{"ground.Enter(crash)", "crash.Enter(ground)", "car.Enter(ground)"};
    Lines b{"crash.Enter(ground)", "car.Enter(ground)", "ground.Enter(crash)"};
    Lines got = Take();
    EXPECT_TRUE(got == a || got == b) << ::testing::PrintToString(got);
    EXPECT_TRUE(crash->GetComponent<ContactProbe>()->collisions.front().otherCollider().CompareTag("Die"));
    // The crash box sits off centre: the body's centre of mass follows it.
    EXPECT_NEAR(rb->centerOfMass().x, 0.5f, 1e-4f);
    // The collider sits at its object's offset from the body.
    EXPECT_NEAR(crashBox->bounds().center().x, car->transform().Position().x + 0.5f, 1e-3f);
}

TEST_F(ContactTest, IsTouchingLayersAsksTheOtherCollidersLayer) {
    GameObject* ground = Make("ground", {0, -0.5f});
    ground->SetLayer(8);
    ground->AddComponent<BoxCollider2D>()->SetSize({20, 1});
    GameObject* finish = Make("finish", {0, 1});
    finish->SetLayer(12);
    auto* gate = finish->AddComponent<BoxCollider2D>();
    gate->SetSize({1, 2});
    gate->SetIsTrigger(true);
    GameObject* car = Make("car", {0, 0.3f});
    auto* rb = car->AddComponent<Rigidbody2D>();
    car->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    Frames(30);

    struct Case {
        int mask;
        bool onGround;
        bool inAir;
    };
    const Case cases[] = {
        {1 << 8, true, false},
        {1 << 12, true, false},
        {engine::kAllLayers, true, false},
        {0, false, false},
        {(1 << 8) | (1 << 12), true, false},
        {1 << 3, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rb->IsTouchingLayers(c.mask), c.onGround) << "mask " << c.mask;
    }
    EXPECT_TRUE(car->GetComponent<BoxCollider2D>()->IsTouching(*gate)) << "a trigger counts as touching";
    rb->SetPosition({0, 10});
    Frames(1);
    for (const Case& c : cases) {
        EXPECT_EQ(rb->IsTouchingLayers(c.mask), c.inAir) << "mask " << c.mask;
    }
}

TEST_F(ContactTest, LayerMatrixDecidesWhichLayersMeet) {
    GameObject* ground = Make("ground", {0, -0.5f});
    ground->SetLayer(8);
    ground->AddComponent<BoxCollider2D>()->SetSize({20, 1});
    GameObject* box = Make("box", {0, 0.3f});
    box->SetLayer(9);
    auto* rb = box->AddComponent<Rigidbody2D>();
    box->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    auto* probe = box->AddComponent<ContactProbe>(&journal);
    Frames(20);
    ASSERT_EQ(probe->enters, 1);

    // Ignoring the pair ends the running contact (with its exit) and lets the box fall through.
    world.IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(world.GetIgnoreLayerCollision(9, 8));
    EXPECT_EQ(world.GetLayerCollisionMask(8) & (1u << 9), 0u);
    EXPECT_NE(world.GetLayerCollisionMask(8) & (1u << 8), 0u);
    Frames(40);
    EXPECT_EQ(probe->exits, 1);
    EXPECT_LT(rb->position().y, -2.0f);

    world.IgnoreLayerCollision(8, 9, false);
    rb->SetPosition({0, 0.3f});
    rb->SetVelocity({});
    Frames(20);
    EXPECT_EQ(probe->enters, 2);
    EXPECT_NEAR(rb->position().y, 0.25f, 0.05f);

    // A layer change of the object itself is seen before the next step.
    world.IgnoreLayerCollision(8, 10);
    box->SetLayer(10);
    Frames(40);
    EXPECT_EQ(probe->exits, 2);
    EXPECT_LT(rb->position().y, -2.0f);

    test::LogCapture log;
    world.IgnoreLayerCollision(8, 32);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(world.GetIgnoreLayerCollision(8, 32));
}

TEST_F(ContactTest, DeactivatingInsideAHandlerDropsItsQueuedCallbacksOnBothSides) {
    // The ball lands across the seam of two boxes: two pairs begin in the same step.
    for (auto [name, x] : {std::pair{"left", -1.0f}, std::pair{"right", 1.0f}}) {
        GameObject* g = Make(name, {x, -0.5f});
        g->AddComponent<BoxCollider2D>()->SetSize({2, 1});
        g->AddComponent<ContactProbe>(&journal);
    }
    GameObject* ball = Make("ball", {0, 1});
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
    ball->AddComponent<ContactProbe>(&journal);
    std::vector<ContactProbe*> probes{scene.Find("left")->GetComponent<ContactProbe>(),
                                      scene.Find("right")->GetComponent<ContactProbe>(),
                                      ball->GetComponent<ContactProbe>()};

    int delivered = 0;
    auto hide = [&](ContactProbe&, const Collision2D&) {
        ++delivered;
        ball->SetActive(false);
    };
    for (ContactProbe* p : probes) {
        p->onEnter = hide;
    }
    Frames(60);
    EXPECT_EQ(delivered, 1) << ::testing::PrintToString(journal);
    EXPECT_EQ(world.touchingPairCount(), 0u);
    Take();

    // Back in the world, it lands again; nothing ended meanwhile.
    for (ContactProbe* p : probes) {
        p->onEnter = nullptr;
    }
    ball->SetActive(true);
    Frames(60);
    Lines lines = Take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& s) { return s.find("Exit") != s.npos; }),
              0);
    EXPECT_EQ(ball->GetComponent<ContactProbe>()->enters, 2); // left and right, this time
}

TEST_F(ContactTest, DestroyingInsideAHandlerTakesEffectAtTheEndOfTheFrameWithoutExits) {
    GameObject* ground = Make("ground", {0, -0.5f});
    ground->AddComponent<BoxCollider2D>()->SetSize({20, 1});
    auto* groundProbe = ground->AddComponent<ContactProbe>(&journal);
    GameObject* box = Make("box", {0, 0.5f});
    box->AddComponent<Rigidbody2D>();
    box->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    auto* boxProbe = box->AddComponent<ContactProbe>(&journal);
    engine::Ref<GameObject> ref(box);
    groundProbe->onEnter = [&](ContactProbe&, const Collision2D& c) { engine::Destroy(&c.gameObject()); };

    Frames(60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(groundProbe->enters, 1);
    EXPECT_EQ(groundProbe->exits, 0);
    (void)boxProbe; // freed with the box; its enter is in the journal if it came
    Lines lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "box.Enter(ground)"), 1) << "still alive in that step";
    EXPECT_EQ(world.touchingPairCount(), 0u);
}

TEST_F(ContactTest, HidingATriggerInItsStayEndsItSilently) {
    GameObject* prop = Make("prop", {0, 0});
    auto* area = prop->AddComponent<CircleCollider2D>();
    area->SetRadius(1);
    area->SetIsTrigger(true);
    auto* propProbe = prop->AddComponent<ContactProbe>(&journal);
    propProbe->onTriggerStay = [](ContactProbe& p, Collider2D&) { p.gameObject().SetActive(false); };
    GameObject* car = Make("car", {0, 0});
    auto* rb = car->AddComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    car->AddComponent<BoxCollider2D>();
    car->AddComponent<ContactProbe>(&journal);

    Frames(10);
    Lines lines = Take();
    // The car may hear its own stay first (pair order); after the hide nothing more comes.
    EXPECT_EQ(lines.front().find("TriggerEnter") != std::string::npos, true);
    EXPECT_EQ(propProbe->stays, 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& s) { return s.find("TriggerExit") != s.npos; }),
              0);
    EXPECT_LE(car->GetComponent<ContactProbe>()->stays, 1);
}

TEST_F(ContactTest, ContactsOutliveABodyTypeChangeAndAReshape) {
    // A kinematic plank that drops (turns dynamic) under a resting box: the box stays in touch.
    GameObject* plank = Make("plank", {0, 0});
    auto* plankBody = plank->AddComponent<Rigidbody2D>();
    plankBody->SetBodyType(RigidbodyType2D::Kinematic);
    auto* plankBox = plank->AddComponent<BoxCollider2D>();
    plankBox->SetSize({4, 0.5f});
    GameObject* box = Make("box", {0, 0.6f});
    box->AddComponent<Rigidbody2D>();
    box->AddComponent<BoxCollider2D>()->SetSize({0.5f, 0.5f});
    auto* probe = box->AddComponent<ContactProbe>(&journal);
    Frames(30);
    ASSERT_EQ(probe->enters, 1);

    plankBody->SetBodyType(RigidbodyType2D::Dynamic);
    Frames(10);
    EXPECT_LT(plankBody->position().y, -0.1f) << "the plank falls";
    plankBox->SetSize({4.2f, 0.5f}); // rebuilt shapes, same collider
    Frames(5);
    EXPECT_EQ(probe->enters, 1);
    EXPECT_EQ(probe->exits, 0);
}

TEST_F(ContactTest, DisabledComponentsHearNothingAndColliderOrderDoesNotMatter) {
    GameObject* ground = Make("ground", {0, -0.5f});
    ground->AddComponent<BoxCollider2D>()->SetSize({20, 1});
    GameObject* box = Make("box", {0, 1});
    // The collider comes before the body on the object: it is moved onto the body.
    auto* shape = box->AddComponent<BoxCollider2D>();
    EXPECT_EQ(shape->attachedRigidbody(), nullptr);
    auto* rb = box->AddComponent<Rigidbody2D>();
    EXPECT_EQ(shape->attachedRigidbody(), rb);
    EXPECT_EQ(world.nativeBodyCount(), 2u);
    auto* probe = box->AddComponent<ContactProbe>(&journal);
    probe->SetEnabled(false);
    Frames(60);
    EXPECT_EQ(probe->enters, 0);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.05f);

    // Without its body the collider is static where it stands; two static shapes do not touch,
    // so the contact ends (the collider stayed in the world, so that is reported).
    probe->SetEnabled(true);
    rb->SetEnabled(false);
    EXPECT_EQ(shape->attachedRigidbody(), nullptr);
    EXPECT_TRUE(shape->inWorld());
    Frames(5);
    EXPECT_EQ(probe->exits, 1);
    EXPECT_NEAR(box->transform().Position().y, 0.5f, 0.05f);
    rb->SetEnabled(true);
    EXPECT_EQ(shape->attachedRigidbody(), rb);
    Frames(5);
    EXPECT_EQ(probe->enters, 1);
}

} // namespace
