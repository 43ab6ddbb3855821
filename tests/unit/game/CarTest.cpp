/*
 * Runs the car, its wheels, the cameras, the frame-rate watcher, the ghosts and the auto driver
 * frame by frame in a scene with a physics world. The CarWorld fixture supplies in-memory
 * settings, a loop that turns `hold` into the space key and steps the physics, and a GameMain
 * pointing at settings the fixture owns. Tests build a car in code, or load templates where the
 * real shapes matter, then read components directly and use EventProbe for what is reported over
 * the bus. Much of this state is process-wide, so SetUp and TearDown reset it in a fixed order.
 */
#include "LogCapture.h"
#include "game/base/CarSetting.h"
#include "game/base/EndlessSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/base/Task.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/world/AutoDriver.h"
#include "game/world/CameraCtrl.h"
#include "game/world/CarComponents.h"
#include "game/world/FPSCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/RecordComponents.h"
#include "game/world/RunSounds.h"
#include "game/world/TimeWallCtrl.h"
#include "game/world/WheelCtrl.h"
#include "support/CountingAllocator.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Bloom.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/PolygonRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

using halvex_test::LogCapture;

namespace {

constexpr double kFrame = 0.02; ///< one frame of one physics step
/// The step factor with the 60 frames per second the game aims at and 0.02 s steps.
constexpr float kNum = 1.2f;

/// Counts the posts of one event name and keeps copies of their payload values.
class EventProbe {
public:
    // The handler captures `this`, so the probe must stay at its address while it is registered. A
    // post without a payload raises the count and leaves the lists alone, so count can be larger
    // than any list.
    explicit EventProbe(EventKey key) : m_key(key) {
        m_handler = EventManager::RegisterEvent(m_key, [this](EventMessageArgs* a) {
            ++count;
            if (!a) {
                return;
            }
            // The name "num" is looked up as a 16-bit and as a 32-bit value, because a lookup has
            // to name the stored type. Both kinds end in one list, in the order of the posts.
            if (const auto* v = a->GetMessage<std::int16_t>("num")) {
                nums.push_back(*v);
            }
            if (const auto* v = a->GetMessage<std::int32_t>("num")) {
                nums.push_back(*v);
            }
            if (const auto* v = a->GetMessage<std::string>("type")) {
                types.push_back(*v);
            }
            if (const auto* v = a->GetMessage<bool>("over")) {
                overs.push_back(*v);
            }
        });
    }
    // Unregisters with the handler that registration returned; otherwise the bus would go on
    // calling into a destroyed probe.
    ~EventProbe() { EventManager::UnRegisterEvent(m_key, m_handler); }
    // A copy would share the registration: its counters would stay still, and its destructor would
    // unregister the original's handler.
    EventProbe(const EventProbe&) = delete;
    EventProbe& operator=(const EventProbe&) = delete;

    int count = 0;
    std::vector<int> nums;
    std::vector<std::string> types;
    std::vector<bool> overs;

private:
    EventKey m_key;
    // Starts with a null function because the real handler is assigned in the constructor's body.
    EventHandler m_handler = EventHandler(static_cast<EventHandler::Function>(nullptr));
};

/// A scene with a physics world, a game controller that is never woken (its fields are filled by
/// hand), the one-touch input driven by `hold`, and in-memory stored settings.
class CarWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Input::Reset();
        store = engine::SettingsStore::InMemory();
        // The shared store is a plain pointer and the fixture keeps ownership. TearDown therefore
        // clears the shared pointer before it frees the store.
        engine::SettingsStore::SetShared(store.get());
        RunState::Current().Reset();
        scene = std::make_unique<engine::Scene>();
        scene->MakeCurrent();
        loop = std::make_unique<engine::Loop>(*scene);
        // A key event is sent just when `hold` differs from the key's current state, so a long
        // hold is one press and later one release. A change of `hold` takes effect in the next
        // frame.
        loop->AddInputHook([this] {
            engine::Input::BeginFrame();
            if (hold != engine::Input::GetKey(engine::Key::Space)) {
                engine::Input::OnKey(engine::Key::Space, hold);
            }
        });
        world = &engine::PhysicsWorld::For(*scene);
        world->SetGravity({0, -9.8f});
        loop->AddPhysicsHook([this](float dt) {
            if (stepPhysics) {
                // Switches allocation counting off around the physics step and then puts the
                // former state back, so a step outside a counted scope does not switch it on.
                const bool counting = halvex_test::countAllocations;
                halvex_test::countAllocations = false;
                world->Step(dt);
                halvex_test::countAllocations = counting;
            }
        });

        PlyerCar car;
        car.mass = 1;
        car.MoveForce = 16;
        car.Drag = 0.3f;
        // Degrees added per held step in the air, before the step factor: 5 x 1.2 = 6. Several
        // expected rotations below rest on this.
        car.RotateForce = 5;
        cars.Players = {car};
        // Thresholds for the landing tips: two turns, and a flight of 20 units. The landing cases
        // below sit on both sides of them.
        game.RotateTipNum = 2;
        game.FlyTipNum = 20;
        game.MapColor = {engine::Color{}};
        endless.AddTimeSet = {AddTimeSetting{0, 100}};

        holder = engine::GameObject::CreateDetached("GameMain");
        // Deactivated before GameMain is added, which keeps the component asleep; its fields are
        // then filled in by hand.
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        // GameMain stores addresses of fixture members. Tests that point CarSetting at a loaded
        // asset keep that asset in a local variable for as long as cars use it.
        main->CarSetting = &cars;
        main->GameSetting = &game;
        main->EndlessSetting = &endless;
        main->LevelSetting = &levels;
        main->RacingSetting = &racing;
        // In this mode a car's placement adds no start height, so it is a neutral default for
        // tests that set their own position.
        main->CurrMode = GameMain::GameMode::TeachVideo;
        main->Assets = &loader;
        RunState::Current().Reset();
    }

    // The loop goes before the scene it was built on. GameMain::Ins stays set while the scene is
    // destroyed, so components that go down with it can still reach a GameMain; the holder is
    // freed after that.
    void TearDown() override {
        engine::Input::Reset();
        loop.reset();
        scene.reset();
        RunState::Current().Reset();
        GameMain::Ins = nullptr;
        holder.reset();
        engine::SettingsStore::SetShared(nullptr);
        store.reset();
        // One test replaces this static function; clearing it keeps the fixed choice out of later
        // tests.
        PlayerCtrl::RangeACar = nullptr;
    }

    /// A car made in code: a 2 x 0.5 box body with two wheel circles, a bouncing body part and its
    /// controller, placed at `at` (after its own placement) with rotation `rotation`.
    PlayerCtrl& MakeCar(engine::Vec2 at, float rotation = 0) {
        // The car is put together detached, so tags, colliders and the body part are all in place
        // when Adopt brings it into the scene.
        auto root = engine::GameObject::CreateDetached("Car");
        root->SetTag("Player");
        root->SetLayer(kCarLayer);
        auto* rb = root->AddComponent<engine::Rigidbody2D>();
        // Without angular drag a spin keeps its rate, so turns can be worked out from degrees per
        // second and time.
        rb->SetAngularDrag(0);
        root->AddComponent<engine::BoxCollider2D>()->SetSize({2.0f, 0.5f});
        auto body = engine::GameObject::CreateDetached("Body");
        auto* shake = body->AddComponent<WheelCtrl>();
        // Pressed down by 0.1 after 0.1 s and back at rest after 0.3 s.
        shake->Shake = engine::AnimationCurve({{0, 0}, {0.1f, -0.1f}, {0.3f, 0}});
        // The wheels reach 0.35 + 0.3 = 0.65 below the centre, the box just 0.25. On flat ground
        // the car therefore stands on its wheels with its centre about 0.65 up.
        for (float x : {-0.7f, 0.7f}) {
            auto axle = engine::GameObject::CreateDetached("Axle");
            axle->SetTag("Player");
            axle->SetLayer(kCarLayer);
            axle->transform().SetLocalPosition({x, -0.35f, 0});
            axle->AddComponent<engine::CircleCollider2D>()->SetRadius(0.3f);
            root->AddChild(std::move(axle));
        }
        // Moving the Body object into the root passes on ownership, not the object itself, so this
        // pointer stays valid.
        WheelCtrl* shakeRaw = shake;
        root->AddChild(std::move(body));
        auto* ctrl = root->AddComponent<PlayerCtrl>();
        ctrl->m_Body = shakeRaw;
        engine::GameObject* obj = scene->Adopt(std::move(root));
        // Set after Adopt, because the controller places the car itself when it enters the scene
        // and would overwrite an earlier position.
        rb->SetPosition(at);
        rb->SetRotation(rotation);
        (void)obj;
        return *ctrl;
    }

    /// A flat static ground (layer 8) from x0 to x1 at height y.
    engine::EdgeCollider2D& MakeGround(float x0, float x1, float y) {
        engine::GameObject* g = engine::GameObject::Create("Ground");
        // Ground checks go by layer; edges on another layer would not count as ground for them.
        g->SetLayer(PlayerCtrl::kGroundLayer);
        auto* edge = g->AddComponent<engine::EdgeCollider2D>();
        edge->SetPoints({{x0, y}, {x1, y}});
        return *edge;
    }

    void Frames(int n) { loop->RunFrames(n, kFrame); }

    /// Runs frames until `done` is true or `limit` frames have passed; false on the limit.
    template <class F>
    bool RunUntil(F done, int limit) {
        // The condition is tested before each frame and once more after the last. One that already
        // holds costs no frame, and a limit of 100 runs at most 100 frames.
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            Frames(1);
        }
        return done();
    }

    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<engine::Loop> loop;
    engine::PhysicsWorld* world = nullptr;
    engine::AssetLoader loader;
    bool hold = false;
    // When false, components still get their updates but bodies do not move, so a velocity can be
    // written and read back exactly.
    bool stepPhysics = true;
    // These settings are referenced by GameMain through pointers, so they have to live at least as
    // long as `holder`.
    CarSetting cars;
    GameSetting game;
    EndlessSetting endless;
    LevelSetting levels;
    RacingSetting racing;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
};

// ---- PlayerCtrl: control and limits ---------------------------------------------------------------

TEST_F(CarWorld, SpeedIsLimitedPerAxisVerticalFirstAndSpinIsClamped) {
    struct Case {
        engine::Vec2 in;
        engine::Vec2 out;
        float spinIn;
        float spinOut;
    };
    // Too high a speed on either axis scales the whole vector, so the direction is kept. For
    // (-400, -200) the factor is 150 / 400 = 0.375, which gives (-150, -75). Spin is separate and
    // is simply held within 1000 either way, so 999 passes unchanged.
    const std::vector<Case> cases = {
        {{200, 100}, {150, 75}, 0, 0},    {{100, 300}, {50, 150}, 0, 0},
        {{-200, 100}, {-150, 75}, 0, 0},  {{100, -300}, {50, -150}, 0, 0},
        {{300, 300}, {150, 150}, 0, 0},   {{150, -150}, {150, -150}, 0, 0},
        {{10, 20}, {10, 20}, 2500, 1000}, {{-400, -200}, {-150, -75}, -1200, -1000},
        {{0, 0}, {0, 0}, 999, 999},
    };
    // Box2D itself caps a step's travel at 2 units, so the limit is seen without stepping.
    stepPhysics = false;
    PlayerCtrl& car = MakeCar({0, 5});
    // Gives the car one frame to start before velocities are written into it.
    Frames(1);
    for (const Case& c : cases) {
        car.m_Rig->SetVelocity(c.in);
        car.m_Rig->SetAngularVelocity(c.spinIn);
        Frames(1);
        EXPECT_NEAR(car.m_Rig->velocity().x, c.out.x, 1e-3f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(car.m_Rig->velocity().y, c.out.y, 1e-3f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(car.m_Rig->angularVelocity(), c.spinOut, 1e-2f) << c.spinIn;
    }
}

TEST_F(CarWorld, ATouchDrivesOnTheGroundAndTurnsInTheAirNeverTheOtherWay) {
    MakeGround(-50, 200, 0);
    PlayerCtrl& grounded = MakeCar({0, 0.7f});
    // The argument is a bit mask, not a layer number, hence the shift.
    ASSERT_TRUE(RunUntil([&] { return grounded.m_Rig->IsTouchingLayers(1 << 8); }, 100));
    Frames(20); // settle
    const float startRotation = grounded.m_Rig->rotation();
    const float startX = grounded.m_Rig->position().x;
    hold = true;
    Frames(40);
    EXPECT_GT(grounded.m_Rig->position().x - startX, 1.0f) << "driven forward";
    // 40 air-turn steps would have added 240 degrees.
    EXPECT_NEAR(grounded.m_Rig->rotation(), startRotation, 5.0f);
    EXPECT_FLOAT_EQ(grounded.num, kNum);

    // Gravity goes off so the second car hangs free at height 30, away from the ground, and its
    // rotation comes from the key alone.
    hold = false;
    world->SetGravity({0, 0});
    PlayerCtrl& flying = MakeCar({0, 30});
    Frames(2); // the release shows in the first of them
    const float before = flying.m_Rig->rotation();
    hold = true;
    Frames(10);
    EXPECT_FLOAT_EQ(flying.m_Rig->velocity().x, 0.0f) << "no driving force in the air";
    // Ten held steps of 5 x 1.2 degrees make 60.
    EXPECT_NEAR(flying.m_Rig->rotation() - before, 10 * 5 * kNum, 1e-3f);
}

TEST_F(CarWorld, ASpeedUpCountsOnlyOnceTheScreenHasBeenTouched) {
    world->SetGravity({0, 0});
    PlayerCtrl& car = MakeCar({0, 30});
    Frames(2);
    EventMessageArgs boost;
    boost.AddOrReplaceMessage("Speed", 10.0f);
    // The boost is multiplied by num, which stays 0 until the first touch: 10 x 0 adds nothing.
    EventManager::PostEvent(EventKey::SPEED_UP, &boost);
    EXPECT_EQ(car.m_Rig->velocity(), (engine::Vec2{0, 0})) << "num is still 0";

    hold = true;
    Frames(1); // turns the car by 6 degrees and sets num
    hold = false;
    // In radians, because the boost acts along the direction the car points to: 10 x 1.2 = 12
    // units/s, split by cosine and sine of the 6 degree turn.
    const float rotation = car.m_Rig->rotation() * 3.14159265f / 180.0f;
    EventMessageArgs again;
    again.AddOrReplaceMessage("Speed", 10.0f);
    EventManager::PostEvent(EventKey::SPEED_UP, &again);
    EXPECT_NEAR(car.m_Rig->velocity().x, 12.0f * std::cos(rotation), 1e-3f);
    EXPECT_NEAR(car.m_Rig->velocity().y, 12.0f * std::sin(rotation), 1e-3f);

    EventMessageArgs set;
    // Unlike the boost, SPEED carries a vector and replaces the velocity outright, with no step
    // factor.
    set.AddOrReplaceMessage("Speed", engine::Vec2{-3, 4});
    EventManager::PostEvent(EventKey::SPEED, &set);
    EXPECT_EQ(car.m_Rig->velocity(), (engine::Vec2{-3, 4}));
}

TEST_F(CarWorld, OnlyCounterClockwiseTurnsInTheAirAreReported) {
    world->SetGravity({0, 0});
    struct Case {
        float spin;
        std::vector<int> turns;
    };
    for (const Case& c : {Case{600, {1, 2, 3}}, Case{-600, {}}}) {
        // A fresh probe for each case, so turns reported by the previous car are not counted
        // again.
        EventProbe rotate(EventKey::ROTATE);
        PlayerCtrl& car = MakeCar({0, 30});
        Frames(1);
        car.m_Rig->SetAngularVelocity(c.spin);
        Frames(90); // 1.8 s: 1080 degrees, upside down three times
        // The payload is a running count, so three turns arrive as 1, 2, 3 and not as three single
        // turns. The same spin the other way posts nothing.
        EXPECT_EQ(rotate.nums, c.turns) << c.spin;
        // The old car must be gone before the next case, or both would report to the new probe.
        // Destruction takes effect with the frame that follows.
        engine::Destroy(&car.gameObject());
        Frames(1);
    }
}

TEST_F(CarWorld, ATakeOffAt370StartsTheFlightAt10AndTwoFlipsTipTwoTurns) {
    // A slope of 10 degrees, so the car rests (and later lands) at 370 and 730.
    const float rise = 50 * std::tan(10.0f * 3.14159265f / 180.0f);
    engine::GameObject* slope = engine::GameObject::Create("Slope");
    slope->SetLayer(PlayerCtrl::kGroundLayer);
    slope->AddComponent<engine::EdgeCollider2D>()->SetPoints({{-50, -rise}, {50, rise}});
    // Starts one full turn above the slope's angle, as a car would after an earlier flip.
    PlayerCtrl& car = MakeCar({0, 0.8f}, 370);
    ASSERT_TRUE(RunUntil([&] { return car.collNum > 0; }, 100));
    Frames(10);
    ASSERT_NEAR(car.m_Rig->rotation(), 370.0f, 1.0f);
    EventProbe rotate(EventKey::ROTATE);
    EventProbe landed(EventKey::ROTATE_ADD);
    EventProbe tip(EventKey::SHOW_TIP);
    car.m_Rig->SetVelocity({0, 15}); // about 3 s of flight
    ASSERT_TRUE(RunUntil([&] { return car.collNum == 0; }, 20));
    // Take-off drops the whole turns, 370 - 360 = 10, so the flight is counted from its own start
    // and not from turns made before.
    EXPECT_NEAR(car.m_Rig->rotation(), 10.0f, 0.5f);
    hold = true;
    // A held step adds 6 degrees, so the release falls somewhere from 728 to about 734. This is
    // why the landing angle below is allowed 6 degrees.
    ASSERT_TRUE(RunUntil([&] { return car.m_Rig->rotation() >= 728.0f; }, 200));
    hold = false;
    ASSERT_TRUE(RunUntil([&] { return landed.count > 0; }, 200));
    EXPECT_NEAR(car.m_Rig->rotation(), 730.0f, 6.0f);
    // From 10 to 730 is 720 degrees, two full turns.
    EXPECT_EQ(rotate.nums, (std::vector<int>{1, 2}));
    // The jump goes straight up and covers little distance, so just the turn tip appears and no
    // flight tip.
    ASSERT_EQ(tip.types, (std::vector<std::string>{"r"}));
    EXPECT_EQ(tip.nums, (std::vector<int>{2}));
}

TEST_F(CarWorld, FallingBelowMinusOneQuintuplesGravityForTheRestOfTheCarsLife) {
    PlayerCtrl& car = MakeCar({0, -0.5f});
    Frames(2);
    // At about -0.5 the car is still above the limit, so gravity is untouched.
    EXPECT_FLOAT_EQ(world->gravity().y, -9.8f);
    ASSERT_TRUE(RunUntil([&] { return car.m_Rig->position().y < -1; }, 100));
    // One more frame lets the car react to the position that the last physics step left behind.
    Frames(1);
    EXPECT_FLOAT_EQ(world->gravity().y, -49.0f);
    // Lifting the car far above the limit shows that the change is not tied to its present height.
    car.m_Rig->SetPosition({0, 50});
    car.m_Rig->SetVelocity({0, 0});
    Frames(5);
    EXPECT_FLOAT_EQ(world->gravity().y, -49.0f) << "only the next car brings it back";
}

TEST_F(CarWorld, FallingOutEndsTheRunOnceEvenWithSeveralStepsInAFrame) {
    TimeWallCtrl* wall = engine::GameObject::Create("TimeWall")->AddComponent<TimeWallCtrl>();
    // Handed to GameMain by hand; the car reaches the wall through it to leave its last x there.
    main->TimeWallCtrl = wall;
    PlayerCtrl& car = MakeCar({37, -99.5f});
    Frames(1);
    EventProbe init(EventKey::INITROTATE);
    EventProbe over(EventKey::GAMEOVER);
    // At 60 units/s a step covers about 1.2 units, so the limit is passed early in the five-step
    // frame. The remaining steps run with a car whose run has already ended and must not post
    // again.
    car.m_Rig->SetVelocity({0, -60});
    loop->Frame(0.1); // five steps in one frame
    EXPECT_EQ(init.count, 1);
    EXPECT_EQ(over.count, 1);
    EXPECT_NEAR(wall->LastDistance, 37.0f, 0.01f) << "the time wall learns the car's x";
    EXPECT_EQ(scene->FindObjectOfType<PlayerCtrl>(), nullptr) << "gone at the end of that frame";
    // The removed car has also taken its handlers off the bus.
    EXPECT_EQ(EventManager::HandlerCount(EventKey::SPEED_UP), 0u);
}

TEST_F(CarWorld, OnlyTheLastContactEndingIsATakeOffAndOnlyTheFirstBeginningALanding) {
    // Without gravity, and 30 units above both grounds, the physics makes no contacts of its own,
    // so the count changes just through the calls below.
    world->SetGravity({0, 0});
    PlayerCtrl& car = MakeCar({4, 30});
    Frames(1);
    auto& self = *car.gameObject().GetComponent<engine::Collider2D>();
    auto& a = MakeGround(0, 1, 0);
    auto& b = MakeGround(2, 3, 0);
    // Contacts are built by hand from the collider that is touched and the car's own, which lets
    // the test fix their order exactly.
    const engine::Collision2D touchA(a, self, {}, {});
    const engine::Collision2D touchB(b, self, {}, {});
    EventProbe landed(EventKey::ROTATE_ADD);

    engine::ComponentCallbacks::CollisionEnter(car, touchA);
    engine::ComponentCallbacks::CollisionEnter(car, touchB);
    EXPECT_EQ(landed.count, 1);
    EXPECT_EQ(car.collNum, 2);

    car.m_Rig->SetPosition({9, 30});
    // One of two contacts ends at x = 9. The car still stands on the other, so no take-off point
    // is stored.
    engine::ComponentCallbacks::CollisionExit(car, touchA);
    EXPECT_EQ(car.collNum, 1);
    EXPECT_FLOAT_EQ(car.fly, 0.0f) << "one wheel still down: no take-off";
    car.m_Rig->SetPosition({11, 30});
    engine::ComponentCallbacks::CollisionExit(car, touchB);
    EXPECT_EQ(car.collNum, 0);
    // The take-off point is the x at which the last contact ended, 11, not the 9 of the first.
    EXPECT_FLOAT_EQ(car.fly, 11.0f);
    engine::ComponentCallbacks::CollisionEnter(car, touchA);
    EXPECT_EQ(landed.count, 2);
}

TEST_F(CarWorld, LandingTipsAndFlightTasksFollowTheTurnsAndTheFlight) {
    world->SetGravity({0, 0});
    struct Case {
        float rotation;
        float flight;
        TaskType task;
        std::vector<std::string> tips;
        std::vector<int> tipNums;
        std::vector<int> taskNums;
    };
    // 725 degrees hold two full turns and give "r"; 25 units of flight give "f"; both together
    // give "r&f" without a number. Turns the other way (-725) and 359 degrees give no turn tip.
    // Flight tasks receive whole units, so 25.9 becomes 25 and 7.5 becomes 7, while 5 units are
    // too short to post. The Grade and Rotate tasks get nothing from a flight.
    const std::vector<Case> cases = {
        {725, 25, TaskType::Grade, {"r&f"}, {}, {}},
        {725, 3, TaskType::Fly, {"r"}, {2}, {}},
        {-725, 25.9f, TaskType::Con_Fly, {"f"}, {}, {25}},
        {359, 7.5f, TaskType::Add_Fly, {}, {}, {7}},
        {10, 7.5f, TaskType::Rng_Fly, {}, {}, {7}},
        {10, 7.5f, TaskType::Rotate, {}, {}, {}},
        {10, 5, TaskType::Fly, {}, {}, {}},
    };
    auto& ground = MakeGround(-100, 100, -50);
    for (const Case& c : cases) {
        PlayerCtrl& car = MakeCar({0, 30});
        Frames(1);
        TaskCtrl::Run().CurrTask.TaskType = c.task;
        // Sets the take-off point directly; landing at 100 plus the flight then gives the wanted
        // distance without flying it.
        car.fly = 100;
        car.m_Rig->SetPosition({100 + c.flight, 30});
        car.m_Rig->SetRotation(c.rotation);
        EventProbe tip(EventKey::SHOW_TIP);
        EventProbe task(EventKey::TASK);
        auto& self = *car.gameObject().GetComponent<engine::Collider2D>();
        engine::ComponentCallbacks::CollisionEnter(car, engine::Collision2D(ground, self, {}, {}));
        EXPECT_EQ(tip.types, c.tips) << c.rotation << " " << c.flight;
        EXPECT_EQ(tip.nums, c.tipNums) << c.rotation << " " << c.flight;
        EXPECT_EQ(task.nums, c.taskNums) << c.rotation << " " << c.flight;
        // Each flight report must be marked as not over; when no report is due, the expected list
        // is empty too.
        EXPECT_EQ(task.overs, std::vector<bool>(c.taskNums.size(), false));
        engine::Destroy(&car.gameObject());
        Frames(1);
    }
}

TEST_F(CarWorld, TheCarIsPlacedByTheStartHeightOfTheMode) {
    struct Case {
        GameMain::GameMode mode;
        float y;
    };
    MapCtrl::Run().StartIn = 2;
    LevelMapCtrl::Run().PlayerStartPosY = 7.5f;
    RacingMapCtrl::Run().PlayerStartPosY = 3.25f;
    // The car's own offset is added to the mode's start height: 7.5 + 0.5 = 8 for Level and 3.25 +
    // 0.5 = 3.75 for Racing, while TeachVideo leaves the plain 0.5.
    cars.Players[0].Position = {1.5f, 0.5f, 0};
    PlayerCtrl& car = MakeCar({0, 0});
    for (const Case& c :
         {Case{GameMain::GameMode::Endless, 25.5f}, Case{GameMain::GameMode::Level, 8.0f},
          Case{GameMain::GameMode::Racing, 3.75f}, Case{GameMain::GameMode::TeachVideo, 0.5f}}) {
        main->CurrMode = c.mode;
        // Speed and rotation are disturbed first, so the checks below show that placement clears
        // them.
        car.m_Rig->SetVelocity({5, 5});
        car.m_Rig->SetRotation(123);
        EventMessageArgs start;
        start.AddOrReplaceMessage("mode", c.mode);
        EventManager::PostEvent(EventKey::GAMESTAR, &start);
        EXPECT_EQ(car.m_Rig->position(), (engine::Vec2{1.5f, c.y})) << static_cast<int>(c.mode);
        EXPECT_FLOAT_EQ(car.m_Rig->rotation(), 0.0f);
        EXPECT_EQ(car.m_Rig->velocity(), (engine::Vec2{0, 0}));
    }
}

TEST_F(CarWorld, ARacingRunSamplesThePoseEveryTenSteps) {
    world->SetGravity({0, 0});
    main->CurrMode = GameMain::GameMode::Racing;
    PlayerCtrl& car = MakeCar({0, 30});
    Frames(1);
    // Without drag the speed stays at 5, so the distance between samples can be calculated.
    car.m_Rig->SetDrag(0);
    car.m_Rig->SetVelocity({5, 0});
    Frames(25);
    // The first frame and the 25 after it make 26 steps; one sample in ten steps gives three.
    ASSERT_EQ(PlayerCtrl::Run().CarRecord.size(), 3u);
    EXPECT_EQ(car.fram, 26) << "counted from its first step";
    // Samples 1 and 2 are compared because the car was still standing in its first step. Ten steps
    // of 0.02 s at 5 units/s are 1 unit.
    EXPECT_NEAR(PlayerCtrl::Run().CarRecord[2].x - PlayerCtrl::Run().CarRecord[1].x, 1.0f, 1e-3f)
        << "10 steps at 5 units/s";

    // Leaving the racing mode ends the sampling: 30 more steps add nothing.
    main->CurrMode = GameMain::GameMode::Level;
    Frames(30);
    EXPECT_EQ(PlayerCtrl::Run().CarRecord.size(), 3u);
}

TEST_F(CarWorld, LandingBouncesTheBodyAndTheFinishShowsTheEffect) {
    MakeGround(-50, 50, 0);
    PlayerCtrl& car = MakeCar({0, 1.5f});
    auto effect = engine::GameObject::CreateDetached("PPS");
    // Hidden until the finish; the SUCCESS event below is what must switch it on.
    effect->SetActive(false);
    car.PPS = car.gameObject().AddChild(std::move(effect));
    ASSERT_TRUE(RunUntil([&] { return car.collNum > 0; }, 100));
    EXPECT_TRUE(car.m_Body->isShake);
    // 0.06 s into the bounce, on the way down to the curve's low point at 0.1 s.
    Frames(3);
    EXPECT_LT(car.m_Body->transform().LocalPosition().y, 0.0f) << "pressed down by the curve";
    // Well beyond the 0.3 s length of the curve, so the bounce must have ended.
    Frames(30);
    EXPECT_FALSE(car.m_Body->isShake);

    EventManager::PostEvent(EventKey::SUCCESS);
    EXPECT_TRUE(car.PPS->activeSelf());
    Frames(1);
    EXPECT_NE(scene->FindObjectOfType<PlayerCtrl>(), nullptr) << "a finish does not remove the car";
}

TEST_F(CarWorld, NoAllocationInStepsThatPostNothing) {
    // Steady driving on the flat in a racing run (samples taken, wheels spinning): no contact
    // begins or ends, no event is posted. Everything but the physics engine's own step is counted.
    if (!halvex_test::kCountsAllocations) {
        GTEST_SKIP() << "allocations are not counted in the sanitizer build";
    }
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterCarComponents();
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(language);
    // Points into the loaded asset, which `language` keeps alive for the whole test.
    main->CarSetting = &language->Setting[0].CarSetting;
    MakeGround(-50, 5000, 0);
    main->CurrMode = GameMain::GameMode::Racing;
    RacingMapCtrl::Run().PlayerStartPosY = 0.5f;
    auto tpl = engine::Assets::Load<engine::Template>("Player/Player0");
    ASSERT_TRUE(tpl);
    PlayerCtrl& car = *engine::Instantiate(*tpl->root())->GetComponent<PlayerCtrl>();
    ASSERT_TRUE(RunUntil([&] { return car.collNum > 0; }, 100));
    // Landing, the first touch and getting up to speed happen before counting starts, so work done
    // once does not count.
    hold = true;
    Frames(60);
    // Made before the counted scope opens, so that registering it is not counted.
    EventProbe landed(EventKey::ROTATE_ADD);
    const auto contacts = car.collNum;
    {
        halvex_test::AllocationScope steps;
        Frames(100);
        EXPECT_EQ(steps.count(), 0);
    }
    EXPECT_EQ(car.collNum, contacts);
    EXPECT_EQ(landed.count, 0);
    // Shows that samples really were taken, so a count of zero means that recording them did not
    // allocate either.
    EXPECT_GT(PlayerCtrl::Run().CarRecord.size(), 10u);

    // The counter does see allocations: a payload makes one.
    halvex_test::AllocationScope post;
    EventMessageArgs payload;
    payload.AddOrReplaceMessage("num", 1);
    EXPECT_GT(post.count(), 0);
}

TEST_F(CarWorld, CreatePlayerMakesTheSavedOrTheRandomCarAndResetsGravity) {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterCarComponents();
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(language);
    main->CarSetting = &language->Setting[0].CarSetting;
    ASSERT_TRUE(SeveCtrl::Load());
    SeveCtrl::SeveInfo(GameInfo::LastCar, 3);
    // Gravity as a fallen car leaves it; creating the next car has to bring back -9.8.
    world->SetGravity({0, -49});

    engine::GameObject* saved = PlayerCtrl::CreatePlayer(false);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetComponent<PlayerCtrl>()->ID, 3);
    EXPECT_FLOAT_EQ(world->gravity().y, -9.8f);

    // Replaces the random choice with a fixed car, so the result can be predicted.
    PlayerCtrl::RangeACar = [] { return std::int32_t{5}; };
    engine::GameObject* random = PlayerCtrl::CreatePlayer(true);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->GetComponent<PlayerCtrl>()->ID, 5);
    const PlyerCar& five = main->CarSetting->Players[5];
    EXPECT_FLOAT_EQ(random->GetComponent<engine::Rigidbody2D>()->mass(), five.mass);
    EXPECT_FLOAT_EQ(random->GetComponent<PlayerCtrl>()->zf, five.RotateForce);

    LogCapture log;
    // There is no car 99 in the table: creation returns null and logs, so callers have to check
    // the pointer.
    SeveCtrl::SeveInfo(GameInfo::LastCar, 99);
    EXPECT_EQ(PlayerCtrl::CreatePlayer(false), nullptr);
    EXPECT_FALSE(log.Lines().empty());
}

// ---- WheelCtrl -------------------------------------------------------------------------------------

TEST_F(CarWorld, WheelsSpinClockwiseWithTheSpeedAndGhostWheelsNever) {
    world->SetGravity({0, 0});
    engine::GameObject* body = engine::GameObject::Create("Body");
    auto* rb = body->AddComponent<engine::Rigidbody2D>();
    // Without drag the speed is still 10 in each of the three steps, so the turn adds up exactly.
    rb->SetDrag(0);
    struct Part {
        WheelCtrl* wheel;
        engine::Transform* drawing;
    };
    auto makeWheel = [&](bool ghost) {
        // As the templates build it: the wheel's right axis into the screen, its drawing turned back.
        auto wheel = engine::GameObject::CreateDetached("Wheel");
        wheel->transform().SetLocalEulerAngles({0, 90, 0});
        auto* ctrl = wheel->AddComponent<WheelCtrl>();
        ctrl->IsWheel = true;
        ctrl->IsGhost = ghost;
        // Both wheels read their speed from the same body, so the ghost flag is the one difference
        // between them.
        ctrl->Rig = rb;
        auto rim = engine::GameObject::CreateDetached("Rim");
        rim->transform().SetLocalEulerAngles({0, -90, 0});
        engine::GameObject* drawing = wheel->AddChild(std::move(rim));
        body->AddChild(std::move(wheel));
        return Part{ctrl, &drawing->transform()};
    };
    const Part wheel = makeWheel(false);
    const Part ghost = makeWheel(true);
    Frames(1);
    rb->SetVelocity({10, 0});
    Frames(3);
    // Three steps of 10 degrees about the axis pointing at the viewer: 30 degrees clockwise.
    EXPECT_NEAR(wheel.drawing->EulerAngles().z, 330.0f, 0.01f);
    EXPECT_NEAR(wheel.drawing->Right().z, 0.0f, 1e-4f) << "stays in the picture plane";
    EXPECT_NEAR(ghost.drawing->EulerAngles().z, 0.0f, 0.01f);
}

TEST_F(CarWorld, ABodyBounceFollowsItsCurveOnceAndKeepsTheLastOffset) {
    engine::GameObject* obj = engine::GameObject::Create("Body");
    auto* part = obj->AddComponent<WheelCtrl>();
    part->Shake = engine::AnimationCurve({{0, 0}, {0.1f, -0.2f}, {0.25f, 0.05f}});
    Frames(1);
    // The part has no ground and no car here; the bounce runs on its curve and the passing time
    // alone.
    part->BodyShake();
    Frames(5); // 0.1 s
    EXPECT_NEAR(obj->transform().LocalPosition().y, -0.2f, 1e-4f);
    part->BodyShake(); // a bounce in progress is not restarted
    // Ten frames in all, 0.2 s. If the second call had restarted the bounce, the time would be
    // 0.1.
    Frames(5);
    EXPECT_NEAR(part->t, 0.2f, 1e-4f);
    Frames(5);
    // The curve ends at 0.25 s. With 0.02 s steps the last moment inside it is 0.24, so the body
    // keeps that offset and does not reach the curve's end value.
    EXPECT_FALSE(part->isShake);
    EXPECT_NEAR(obj->transform().LocalPosition().y, part->Shake.Evaluate(0.24f), 1e-3f)
        << "the offset of the last evaluated time";
    // Once a bounce is over, a new call starts from the beginning again.
    part->BodyShake();
    EXPECT_TRUE(part->isShake);
    EXPECT_FLOAT_EQ(part->t, 0.0f);
}

// ---- CameraCtrl -----------------------------------------------------------------------------------

/// A camera object at (0, 0, -20) looking along +z, with bloom.
CameraCtrl& MakeCamera(std::string tag) {
    engine::GameObject* cam = engine::GameObject::Create("Camera");
    // The tag decides the camera's role: "MainCamera" watches the player's car, another tag leaves
    // it to the ghost.
    cam->SetTag(std::move(tag));
    cam->transform().SetPosition({0, 0, -20});
    // Two blooms on one object, so that ClosePost can be seen to reach more than the first.
    cam->AddComponent<engine::Bloom>();
    cam->AddComponent<engine::Bloom>();
    return *cam->AddComponent<CameraCtrl>();
}

// The unit direction the camera should look in when it aims at the object. Both are normalised, so
// distance plays no part in the comparison.
engine::Vec3 Towards(const engine::Transform& from, const engine::GameObject& to) {
    return (to.transform().Position() - from.Position()).Normalized();
}

void ExpectForward(const CameraCtrl& camera, engine::Vec3 forward, const char* what) {
    const engine::Vec3 f = camera.transform().Forward();
    EXPECT_NEAR(f.x, forward.x, 1e-4f) << what;
    EXPECT_NEAR(f.y, forward.y, 1e-4f) << what;
    EXPECT_NEAR(f.z, forward.z, 1e-4f) << what;
}

TEST_F(CarWorld, TheMainCameraWatchesTheCarFromLoadUntilTheRunEnds) {
    CameraCtrl& camera = MakeCamera("MainCamera");
    engine::GameObject* car = engine::GameObject::Create("Car");
    car->transform().SetPosition({5, 2, 0});
    // The target is taken from GameMain when the load event arrives, so it is set before the post.
    main->CurrPlayer = car;
    Frames(1);
    ExpectForward(camera, {0, 0, 1}, "not watching before the car is loaded");

    EventManager::PostEvent(EventKey::PLAYERISLOAD);
    Frames(1);
    EXPECT_EQ(camera.player.Get(), car);
    ExpectForward(camera, Towards(camera.transform(), *car), "aims at the car");
    car->transform().SetPosition({9, -1, 0});
    Frames(1);
    ExpectForward(camera, Towards(camera.transform(), *car), "follows it");

    const engine::Vec3 last = camera.transform().Forward();
    EventManager::PostEvent(EventKey::SUCCESS);
    // The car moves after the finish. An unchanged view shows that aiming has stopped, not merely
    // that there was nothing to follow.
    car->transform().SetPosition({-4, 3, 0});
    Frames(2);
    ExpectForward(camera, last, "stops turning after the finish");

    camera.Tiaozheng = true;
    Frames(1);
    ExpectForward(camera, Towards(camera.transform(), *car), "the adjustment switch aims anyway");
    camera.Tiaozheng = false;

    // Watching is started again first, so that it is GAMEOVER and not the earlier finish that
    // clears isStart.
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
    EventManager::PostEvent(EventKey::GAMEOVER);
    EXPECT_FALSE(camera.isStart);
    engine::Destroy(car);
    Frames(1);
    // The camera's reference empties itself when the car is destroyed.
    EXPECT_EQ(camera.player.Get(), nullptr) << "a removed car is no target";
}

TEST_F(CarWorld, ASecondCameraWatchesOnlyTheGhostOfARacingRun) {
    struct Case {
        GameMain::GameMode mode;
        bool ghost;
        bool watches;
    };
    engine::GameObject* car = engine::GameObject::Create("Car");
    car->transform().SetPosition({5, 0, 0});
    engine::GameObject* ghost = engine::GameObject::Create("Ghost");
    ghost->transform().SetPosition({-6, 4, 0});
    main->CurrPlayer = car;
    for (const Case& c :
         {Case{GameMain::GameMode::Level, true, false}, Case{GameMain::GameMode::Racing, false, false},
          Case{GameMain::GameMode::Racing, true, true}}) {
        CameraCtrl& camera = MakeCamera("Untagged");
        main->CurrMode = c.mode;
        // Set before the post, because the camera reads the mode and the ghost when the load event
        // arrives. Of the three cases, just racing with a ghost gives this camera a target.
        main->CurrGhostPlayer = c.ghost ? ghost : nullptr;
        EventManager::PostEvent(EventKey::PLAYERISLOAD);
        Frames(1);
        EXPECT_EQ(camera.player.Get(), c.watches ? ghost : nullptr) << static_cast<int>(c.mode) << c.ghost;
        ExpectForward(camera, c.watches ? Towards(camera.transform(), *ghost) : engine::Vec3{0, 0, 1},
                      "second camera");
        // Each case makes its own camera; the old one must stop listening before the next post.
        engine::Destroy(&camera.gameObject());
        Frames(1);
    }
    EXPECT_EQ(EventManager::HandlerCount(EventKey::PLAYERISLOAD), 0u) << "a destroyed camera stops listening";
}

TEST_F(CarWorld, AFramingCameraKeepsTheCarLowLeadsItAndPullsBackForANearGhost) {
    CameraCtrl& camera = MakeCamera("MainCamera");
    // A distance above zero selects framing: the camera then moves with the car and looks straight
    // ahead, where the earlier tests turn it on the spot.
    camera.distance = 20;
    camera.carLow = 0.3f;
    camera.lookAhead = 3;
    camera.leadSpeed = 20;
    camera.ghostRange = 20;
    camera.maxDistance = 40;
    camera.gameObject().AddComponent<engine::Camera>()->SetFieldOfView(60);
    engine::GameObject* car = engine::GameObject::Create("Car");
    car->transform().SetPosition({5, 2, 0});
    main->CurrPlayer = car;
    main->CurrMode = GameMain::GameMode::Racing;
    EventManager::PostEvent(EventKey::PLAYERISLOAD);
    Frames(1);
    engine::Vec3 at = camera.transform().Position();
    EXPECT_NEAR(at.x, 5, 1e-3f) << "a standing car: no lead";
    EXPECT_LE(at.z, -20.0f);
    // Half the picture's height at the car's depth: distance times the tangent of half the 60
    // degree field of view. At 20 units that is about 11.55.
    const float halfHeight = -at.z * std::tan(engine::kDeg2Rad * 30);
    // 30 % from the bottom is 20 % of the full height below the centre. At 20 units the camera
    // therefore stands 0.2 x 23.1, about 4.62, above the car.
    EXPECT_NEAR(at.y - 2, 0.2f * 2 * halfHeight, 1e-3f) << "the car at 30 % of the picture's height";
    ExpectForward(camera, {0, 0, 1}, "looks straight ahead: the backdrop stays level");

    // Driving right at 30 units/s: the view leads by up to the look-ahead, smoothly.
    for (int i = 0; i < 120; ++i) {
        car->transform().SetPosition(car->transform().Position() +
                                     engine::Vec3{static_cast<float>(30 * kFrame), 0, 0});
        Frames(1);
    }
    const float lead = camera.transform().Position().x - car->transform().Position().x;
    // 30 units/s is above the lead speed of 20, so the lead has grown to its limit of 3 and no
    // further.
    EXPECT_NEAR(lead, 3, 0.1f);
    // Kept as the reference for a car on its own; the ghost must change it and losing the ghost
    // must restore it.
    const float alone = camera.transform().Position().z;

    // A ghost 12 units ahead: the view moves towards it and stands further back to show both.
    engine::GameObject* ghost = engine::GameObject::Create("Ghost");
    main->CurrGhostPlayer = ghost;
    for (int i = 0; i < 120; ++i) {
        // Kept 12 units ahead, inside the ghost range of 20. The view moves over gradually, so it
        // gets 120 frames (2.4 s) to settle.
        ghost->transform().SetPosition(car->transform().Position() + engine::Vec3{12, 0, 0});
        Frames(1);
    }
    EXPECT_LT(camera.transform().Position().z, alone - 1) << "pulled back";
    const engine::Vec3 seen = camera.transform().Position();
    EXPECT_GT(seen.x, car->transform().Position().x + 3) << "centred between the two";
    EXPECT_LT(seen.x, ghost->transform().Position().x);

    // A far ghost is let go: the camera comes back to the car alone.
    for (int i = 0; i < 120; ++i) {
        // 60 units is outside the ghost range of 20.
        ghost->transform().SetPosition(car->transform().Position() + engine::Vec3{60, 0, 0});
        Frames(1);
    }
    EXPECT_NEAR(camera.transform().Position().z, alone, 0.1f);
}

TEST(RunSoundsEngine, LoopsCrossFadeAtEqualPowerAsTheSpeedRises) {
    struct Case {
        float speed;
        int loudest;
    };
    const float full = RunSounds::kEngineLevel;
    // The sign of the speed does not matter, so -10 counts as 10. NaN is treated as standing
    // still, and 200 stays on the top loop.
    for (const Case c : {Case{0, 0}, Case{-10, 1}, Case{15, 1}, Case{30, 2}, Case{45, 3}, Case{200, 3},
                         Case{std::nanf(""), 0}}) {
        const auto levels = RunSounds::EngineLevels(c.speed);
        const auto top = std::max_element(levels.begin(), levels.end());
        EXPECT_EQ(top - levels.begin(), c.loudest) << c.speed;
        float power = 0;
        int heard = 0;
        for (float l : levels) {
            // Loops are mixed by power, so the squares of their levels are added and the root is
            // the loudness heard.
            power += l * l;
            heard += l > 1e-4f ? 1 : 0;
        }
        // Loudness grows from 60 % of the engine level at rest to the full level at the top speed
        // and stays there. Between two loops it must show no dip or bump, which a plain linear
        // fade would cause.
        const float s = std::isnan(c.speed) ? 0 : std::min(1.0f, std::abs(c.speed) / RunSounds::kTopSpeed);
        EXPECT_NEAR(std::sqrt(power), full * (0.6f + 0.4f * s), 1e-4f) << "steady loudness " << c.speed;
        EXPECT_LE(heard, 2) << "only neighbours mix";
    }
}

TEST_F(CarWorld, ClosePostSwitchesEveryBloomOfTheCameraOff) {
    CameraCtrl& camera = MakeCamera("MainCamera");
    camera.ClosePost();
    for (const engine::Bloom* bloom : camera.gameObject().GetComponents<engine::Bloom>()) {
        EXPECT_FALSE(bloom->enabled());
    }
}

// ---- FPSCtrl ----------------------------------------------------------------------------------------

TEST_F(CarWorld, TheWatcherSwitchesTheBloomOffForGoodAfterEightSlowWindows) {
    struct Case {
        std::vector<float> rates;
        bool closed;
    };
    // Spells out runs of equal rates: {7, 40}, {1, 47} becomes seven windows at 40 followed by one
    // at 47.
    auto repeat = [](std::initializer_list<std::pair<int, float>> runs) {
        std::vector<float> out;
        for (auto [n, rate] : runs) {
            out.insert(out.end(), static_cast<std::size_t>(n), rate);
        }
        return out;
    };
    // A rate below 45 counts as slow, 45 up to but not including 50 clears the count, and 50 or
    // more leaves it as it is. So 44.9 counts and 45 does not, and after 49.9 a full eight slow
    // windows are needed again.
    const std::vector<Case> cases = {
        {repeat({{7, 40}}), false},
        {repeat({{8, 40}}), true},
        {repeat({{8, 44.9f}}), true},
        {repeat({{8, 45}}), false},
        {repeat({{7, 40}, {1, 47}, {7, 40}}), false}, // a window of 45 to 50 starts the count again
        {repeat({{4, 40}, {3, 55}, {4, 40}}), true},  // fast windows leave the count alone
        {repeat({{7, 30}, {1, 49.9f}, {8, 30}}), true},
        {repeat({{20, 50}}), false},
    };
    ASSERT_TRUE(SeveCtrl::Load());
    for (const Case& c : cases) {
        // The switch is stored for good, so each case first sets it back to 0.
        SeveCtrl::SeveInfo(GameInfo::IsClosePost, 0);
        CameraCtrl& camera = MakeCamera("MainCamera");
        FPSCtrl* watcher = engine::GameObject::Create("FPS")->AddComponent<FPSCtrl>();
        LogCapture log;
        for (float rate : c.rates) {
            // Feeds a rate straight in, as if a window had just ended, so the cases need no
            // running time.
            watcher->Judge(rate);
        }
        const auto* bloom = camera.gameObject().GetComponent<engine::Bloom>();
        EXPECT_EQ(!bloom->enabled(), c.closed) << c.rates.size() << " windows";
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsClosePost], c.closed ? 1 : 0);
        // The stored value is checked next to the one in memory, since the decision has to survive
        // a restart. The default of -1 would show that nothing had been written.
        EXPECT_EQ(store->GetInt("IsClosePost", -1), c.closed ? 1 : 0);
        const auto lines = log.TakeTexts();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "检测到低FPS,永久关闭插件！"), c.closed ? 1 : 0);
        if (c.closed) {
            EXPECT_TRUE(watcher->LowFps.empty()) << "the list starts again";
        }
        // The next case makes its own camera and watcher; leftovers could be found in their place
        // or still be judging.
        engine::Destroy(&camera.gameObject());
        engine::Destroy(&watcher->gameObject());
        Frames(1);
    }
}

TEST_F(CarWorld, TheWatcherMeasuresWindowsOfRealTimeEvenWhilePaused) {
    ASSERT_TRUE(SeveCtrl::Load());
    CameraCtrl& camera = MakeCamera("MainCamera");
    engine::GameObject* obj = engine::GameObject::Create("FPS");
    auto* label = obj->AddComponent<engine::Text>();
    auto* watcher = obj->AddComponent<FPSCtrl>();
    watcher->FPSText = label;
    // Half a second at 30 frames per second is 15 frames per window.
    watcher->UpdateTime = 0.5f;
    // With game time stopped, windows can fill up just from real time.
    engine::Time::SetTimeScale(0);
    loop->RunFrames(15 * 7 + 1, 1.0 / 30.0); // seven windows and a frame at 30 frames per second
    EXPECT_EQ(label->text(), "FPS 30.0");
    // Seven slow windows are one short of the eight needed, so the bloom is still on.
    EXPECT_EQ(watcher->LowFps.size(), 7u);
    EXPECT_TRUE(camera.gameObject().GetComponent<engine::Bloom>()->enabled());
    // Completes the eighth window.
    loop->RunFrames(15, 1.0 / 30.0);
    EXPECT_FALSE(camera.gameObject().GetComponent<engine::Bloom>()->enabled());
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsClosePost], 1);
    // The time scale is global and has to go back to normal for later tests.
    engine::Time::SetTimeScale(1);
}

// ---- Car and ghost templates -------------------------------------------------------------------------

void RegisterTemplateComponents() {
    // Called before a template is loaded, so that the component types it contains are already
    // registered.
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterCarComponents();
    RegisterRecordComponents();
}

std::vector<const engine::Collider2D*> CollidersOf(const engine::GameObject& root) {
    std::vector<const engine::Collider2D*> out;
    for (const engine::Collider2D* c : root.GetComponentsInChildren<engine::Collider2D>(true)) {
        out.push_back(c);
    }
    return out;
}

TEST_F(CarWorld, EveryCarTemplateHasItsNumberTagsLayersPartsAndFinishEffect) {
    RegisterTemplateComponents();
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(language);
    // The settings table decides how many templates must exist, so a new car needs both an entry
    // and a template.
    const std::size_t count = language->Setting[0].CarSetting.Players.size();
    ASSERT_EQ(count, 8u);
    for (std::size_t n = 0; n < count; ++n) {
        SCOPED_TRACE("Player" + std::to_string(n));
        auto tpl = engine::Assets::Load<engine::Template>(engine::Format(GameMain::PlayerPath, n));
        ASSERT_TRUE(tpl);
        const engine::GameObject& root = *tpl->root();
        EXPECT_EQ(root.tag(), "Player");
        EXPECT_EQ(root.layer(), kCarLayer);
        const auto* ctrl = root.GetComponent<PlayerCtrl>();
        const auto* rb = root.GetComponent<engine::Rigidbody2D>();
        ASSERT_NE(ctrl, nullptr);
        ASSERT_NE(rb, nullptr);
        // The ID has to match the number in the template's path, because a saved or random car is
        // asked for by number and checked by ID.
        EXPECT_EQ(ctrl->ID, static_cast<std::int32_t>(n));
        ASSERT_NE(ctrl->m_Body, nullptr);
        EXPECT_FALSE(ctrl->m_Body->IsWheel);
        EXPECT_GT(ctrl->m_Body->ShakeLength(), 0.0f);
        ASSERT_NE(ctrl->PPS, nullptr);
        EXPECT_FALSE(ctrl->PPS->activeSelf());
        EXPECT_NE(ctrl->PPS->GetComponent<engine::ParticleBurst>(), nullptr);

        int wheels = 0;
        for (const WheelCtrl* w : root.GetComponentsInChildren<WheelCtrl>(true)) {
            if (w->IsWheel) {
                ++wheels;
                // The wheel must refer to the body of its own car, as its spin follows that body's
                // speed.
                EXPECT_EQ(w->Rig, rb);
                EXPECT_FALSE(w->IsGhost);
                // Spinning about its right axis turns it in the picture plane.
                EXPECT_NEAR(std::fabs(w->transform().Right().z), 1.0f, 1e-4f);
            }
        }
        EXPECT_EQ(wheels, 2);

        int crash = 0;
        for (const engine::Collider2D* c : CollidersOf(root)) {
            EXPECT_FALSE(c->isTrigger());
            EXPECT_EQ(c->gameObject().layer(), kCarLayer);
            // One collider per car, the roof, is tagged as fatal. The others carry the player's
            // tag, so touching the ground with them does not count as a crash.
            if (c->CompareTag("Die")) {
                ++crash;
                EXPECT_EQ(c->gameObject().name(), "Roof");
            } else {
                EXPECT_TRUE(c->CompareTag("Player")) << c->gameObject().name();
            }
        }
        EXPECT_EQ(crash, 1);
    }
    std::string error;
    // The number after the last car must fail to load, which catches a template that has no entry
    // in the table.
    EXPECT_FALSE(
        engine::Assets::TryLoad<engine::Template>(engine::Format(GameMain::PlayerPath, count), error))
        << "one template per car of the table";
}

TEST_F(CarWorld, EveryGhostTemplateIsSeeThroughAndNeverTaggedForPlay) {
    RegisterTemplateComponents();
    // One ghost for each of the eight cars and an extra one under the number 255.
    for (std::int32_t n : {0, 1, 2, 3, 4, 5, 6, 7, 255}) {
        SCOPED_TRACE("PlayerGhost/Player" + std::to_string(n));
        auto tpl = engine::Assets::Load<engine::Template>(engine::Format(GameMain::GhostPlayerPath, n));
        ASSERT_TRUE(tpl);
        const engine::GameObject& root = *tpl->root();
        const auto* ghost = root.GetComponent<GhostPlayerCtrl>();
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->ID, n);
        EXPECT_TRUE(ghost->m_Body);
        // With a PlayerCtrl the ghost would answer the same events and touches as the player's
        // car.
        EXPECT_EQ(root.GetComponentInChildren<PlayerCtrl>(true), nullptr);
        const auto* rb = root.GetComponent<engine::Rigidbody2D>();
        ASSERT_NE(rb, nullptr);
        // No gravity and a frozen body: the physics leaves the ghost in place, and its own
        // controller moves it along the recorded samples.
        EXPECT_FLOAT_EQ(rb->gravityScale(), 0.0f);
        EXPECT_EQ(rb->constraints(), engine::RigidbodyConstraints2D::FreezeAll);
        for (const engine::Collider2D* c : CollidersOf(root)) {
            EXPECT_EQ(c->gameObject().layer(), kGhostLayer);
            // Neither tag may appear, or a ghost could be taken for the player or for something
            // that ends the run.
            EXPECT_FALSE(c->CompareTag("Player") || c->CompareTag("Die")) << c->gameObject().name();
        }
        for (const WheelCtrl* w : root.GetComponentsInChildren<WheelCtrl>(true)) {
            EXPECT_TRUE(w->IsGhost);
        }
        for (const engine::PolygonRenderer* r : root.GetComponentsInChildren<engine::PolygonRenderer>(true)) {
            EXPECT_LT(r->color().a, 1.0f);
        }
    }
}

TEST_F(CarWorld, AGhostTouchesTheGroundButTheCarPassesThroughIt) {
    RegisterTemplateComponents();
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(language);
    main->CarSetting = &language->Setting[0].CarSetting;
    main->CurrMode = GameMain::GameMode::Level;
    LevelMapCtrl::Run().PlayerStartPosY = 3;
    // Sets up which layers collide; without it the car would come down on the ghost, which stands
    // at the same x.
    SetupCarLayers(*world);
    MakeGround(-50, 50, 0);
    // The ghost stands on the ground where the car comes down (its wheels reach 0.76 below it); it
    // starts 2 above its first sample and moves onto the second.
    GhostPlayerCtrl::Run().Record.assign(200, engine::Vec3{0, 0.7f, 0});
    auto ghostTpl = engine::Assets::Load<engine::Template>(engine::Format(GameMain::GhostPlayerPath, 0));
    auto carTpl = engine::Assets::Load<engine::Template>(engine::Format(GameMain::PlayerPath, 0));
    ASSERT_TRUE(ghostTpl && carTpl);
    GhostPlayerCtrl& ghost = *engine::Instantiate(*ghostTpl->root())->GetComponent<GhostPlayerCtrl>();
    PlayerCtrl& car = *engine::Instantiate(*carTpl->root())->GetComponent<PlayerCtrl>();
    // 2.4 s, time for the car to drop from its start height and come to rest.
    Frames(120);
    EXPECT_EQ(ghost.collNum, 2) << "its two wheels on the ground, nothing with the car";
    EXPECT_EQ(car.collNum, 2) << "both wheels on the ground, nothing on the ghost";
    EXPECT_NEAR(car.m_Rig->position().y, ghost.transform().Position().y, 0.1f) << "side by side";
}

// ---- AutoDriver ---------------------------------------------------------------------------------

/// A test track: a run-up, a kicker, a long flat landing, a second kicker and more flat ground.
void MakeTrack() {
    // The run-up ends in the lip of the first kicker at x = 52, 5.5 units high.
    engine::GameObject* track = engine::GameObject::Create("Track");
    track->SetLayer(PlayerCtrl::kGroundLayer);
    track->AddComponent<engine::EdgeCollider2D>()->SetPoints({{-30, 0}, {40, 0}, {48, 3.5f}, {52, 5.5f}});
    // Starts at the same x but at height 0, so the car leaves the lip with a 5.5 unit drop below
    // it. The second kicker ends in a drop 0.01 wide, which keeps the points in order of x. The
    // ground runs on to 600, well past the 400 the test asks for.
    engine::GameObject* land = engine::GameObject::Create("Landing");
    land->SetLayer(PlayerCtrl::kGroundLayer);
    land->AddComponent<engine::EdgeCollider2D>()->SetPoints(
        {{52, 0}, {200, 0}, {210, 3}, {214, 5}, {216, 5.5f}, {216.01f, 0}, {600, 0}});
}

TEST_F(CarWorld, TheAutoDriverDrivesFlipsAndLandsUprightWithEveryCar) {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterCarComponents();
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    ASSERT_TRUE(language);
    main->CarSetting = &language->Setting[0].CarSetting;
    main->CurrMode = GameMain::GameMode::Level;
    LevelMapCtrl::Run().PlayerStartPosY = 1;
    MakeTrack();
    for (std::size_t n = 0; n < main->CarSetting->Players.size(); ++n) {
        SCOPED_TRACE("car " + std::to_string(n));
        auto tpl = engine::Assets::Load<engine::Template>(engine::Format(GameMain::PlayerPath, n));
        ASSERT_TRUE(tpl);
        engine::GameObject* obj = engine::Instantiate(*tpl->root());
        PlayerCtrl& car = *obj->GetComponent<PlayerCtrl>();
        // The roof is the part whose touch on the ground counts as a crash, so it is watched
        // separately from the wheels.
        const engine::Collider2D* roof =
            obj->transform().Find("Roof")->gameObject().GetComponent<engine::Collider2D>();
        ASSERT_NE(roof, nullptr);

        // The driver steers by itself and `hold` stays untouched. It is given its car before it is
        // attached to the loop.
        auto driver = std::make_unique<AutoDriver>();
        driver->SetCar(obj);
        driver->Attach(*loop);
        EventProbe turns(EventKey::ROTATE);
        bool crashed = false;
        float worstLanding = 0;
        int landings = 0;
        // At most 2400 frames, 48 s of game time, so a car that gets stuck fails the checks below
        // instead of running on.
        for (int frame = 0; frame < 60 * 40 && car.m_Rig->position().x < 400; ++frame) {
            const int before = car.collNum;
            Frames(1);
            crashed = crashed || roof->IsTouchingLayers(1 << PlayerCtrl::kGroundLayer);
            // A landing is a frame that begins without contact and ends with some, so a second
            // wheel coming down later is not counted again.
            if (before == 0 && car.collNum > 0) {
                ++landings;
                const float r = car.m_Rig->rotation();
                // The distance to the nearest whole turn, so a flipped car still counts as
                // upright: 725 gives |725 - 720| = 5, and 355 gives 5 as well.
                worstLanding = std::max(worstLanding, std::fabs(r - 360.0f * std::round(r / 360.0f)));
            }
        }
        EXPECT_FALSE(crashed);
        EXPECT_GT(car.m_Rig->position().x, 400.0f) << "drove the track";
        EXPECT_GE(turns.count, 1) << "flipped in the air";
        // The driver keeps its own count of turns; it has to agree with what the car reported.
        EXPECT_EQ(driver->turnsDone(), turns.count);
        EXPECT_GE(landings, 3) << "the start and both kickers";
        EXPECT_LT(worstLanding, 30.0f) << "landed upright";
        // The driver goes first, while its car still exists, and the frame after Destroy clears
        // the track for the next car.
        driver.reset();
        engine::Destroy(obj);
        Frames(1);
    }
}

} // namespace
