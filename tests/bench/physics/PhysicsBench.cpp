// One fixed step of a driving world: a car (one body: a chassis box and two wheel circles) on 19
// static track pieces of 200 chain segments each, through our layer (a scene frame with its fixed
// step, the loop's physics hook, transform sync and contact bookkeeping) and through Box2D
// directly with the same bodies and shapes, in the same program. Budget: ours at most 1.3 times raw.

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPieces = 19;
constexpr int kSegments = 200;
constexpr float kPieceLength = 20.0f;
constexpr float kStep = 0.02f;
constexpr float kDriveForce = 10.0f;
constexpr float kCruise = 5.0f; // the drive pushes only below this speed
constexpr float kWheelX = 1.0f;
constexpr float kWheelY = -0.5f;
constexpr float kWheelRadius = 0.3f;
constexpr float kCarStartX = 5.0f;
constexpr float kCarStartY = 2.0f;

/// A rolling surface, local to its piece (which starts at x0).
std::vector<engine::Vec2> PiecePoints(float x0) {
    std::vector<engine::Vec2> points;
    for (int i = 0; i <= kSegments; ++i) {
        float x = kPieceLength * static_cast<float>(i) / kSegments;
        points.push_back({x, 0.6f * std::sin((x0 + x) * 0.35f)});
    }
    return points;
}

/// The drive's push: forward and back along the whole track so the car never leaves it, and only
/// below cruising speed.
float DriveForce(float x, float vx, float& direction) {
    if (x > kPieces * kPieceLength - 15.0f) {
        direction = -1;
    } else if (x < 15.0f) {
        direction = 1;
    }
    return vx * direction < kCruise ? kDriveForce * direction : 0.0f;
}

class Drive : public engine::Component {
    ENGINE_COMPONENT(Drive)

public:
    float direction = 1;

protected:
    void FixedUpdate() override {
        auto* rb = GetComponent<engine::Rigidbody2D>();
        rb->AddForce({DriveForce(rb->position().x, rb->velocity().x, direction), 0});
    }
};

struct OurWorld {
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::Rigidbody2D* car = nullptr;

    OurWorld() {
        scene.MakeCurrent();
        engine::PhysicsWorld::For(scene).Attach(loop);
        for (int i = 0; i < kPieces; ++i) {
            float x0 = kPieceLength * static_cast<float>(i);
            engine::GameObject* piece = engine::GameObject::Create("piece");
            piece->SetTag("Map");
            piece->SetLayer(8);
            piece->transform().SetPosition({x0, 0, 0});
            piece->AddComponent<engine::EdgeCollider2D>()->SetPoints(PiecePoints(x0));
        }
        engine::GameObject* root = engine::GameObject::Create("car");
        root->transform().SetPosition({kCarStartX, kCarStartY, 0});
        car = root->AddComponent<engine::Rigidbody2D>();
        root->AddComponent<engine::BoxCollider2D>()->SetSize({2.4f, 0.4f});
        for (float x : {-kWheelX, kWheelX}) {
            engine::GameObject* wheel = root->AddChild(engine::GameObject::CreateDetached("wheel"));
            wheel->transform().SetLocalPosition({x, kWheelY, 0});
            wheel->SetTag("Player");
            wheel->AddComponent<engine::CircleCollider2D>()->SetRadius(kWheelRadius);
        }
        root->AddComponent<Drive>();
    }
};

struct RawWorld {
    b2World world{b2Vec2(0.0f, -9.81f)};
    b2Body* car = nullptr;
    float direction = 1;

    RawWorld() {
        for (int i = 0; i < kPieces; ++i) {
            float x0 = kPieceLength * static_cast<float>(i);
            b2BodyDef def;
            def.position.Set(x0, 0);
            b2Body* piece = world.CreateBody(&def);
            std::vector<b2Vec2> v;
            for (engine::Vec2 p : PiecePoints(x0)) {
                v.push_back({p.x, p.y});
            }
            // The same two-sided edge as the layer builds: the chain in both directions.
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) {
                    std::reverse(v.begin(), v.end());
                }
                b2ChainShape chain;
                chain.CreateChain(v.data(), static_cast<int32>(v.size()), v[0] + (v[0] - v[1]),
                                  v.back() + (v.back() - v[v.size() - 2]));
                b2FixtureDef fd;
                fd.shape = &chain;
                fd.friction = 0.4f;
                piece->CreateFixture(&fd);
            }
        }
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(kCarStartX, kCarStartY);
        def.angularDamping = 0.05f;
        car = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(1.2f, 0.2f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.density = 1;
        fd.friction = 0.4f;
        car->CreateFixture(&fd);
        for (float x : {-kWheelX, kWheelX}) {
            b2CircleShape wheel;
            wheel.m_p.Set(x, kWheelY);
            wheel.m_radius = kWheelRadius;
            fd.shape = &wheel;
            car->CreateFixture(&fd);
        }
        // Mass 1 with the colliders' distribution, as the layer sets it.
        b2MassData md;
        car->GetMassData(&md);
        float scale = 1.0f / md.mass;
        float centred = md.I - md.mass * b2Dot(md.center, md.center);
        md.I = centred * scale + b2Dot(md.center, md.center);
        md.mass = 1;
        car->SetMassData(&md);
    }

    void Step(bool drive) {
        if (drive) {
            float force = DriveForce(car->GetPosition().x, car->GetLinearVelocity().x, direction);
            car->ApplyForceToCenter({force, 0}, true);
        }
        world.Step(kStep, engine::PhysicsWorld::kDefaultVelocityIterations,
                   engine::PhysicsWorld::kDefaultPositionIterations);
    }
};

constexpr int kWarmUpSteps = 600; // landed and under way, or landed and asleep
// The driving runs time the same stretch of road in both worlds (their cars move alike): one
// trip to the end of the track and part of the way back.
constexpr int kMeasuredSteps = 5000;

// Driving: the car pushes along the track and back, always awake, always touching it.
void BM_DrivingThroughLayer(benchmark::State& state) {
    auto w = std::make_unique<OurWorld>();
    w->loop.RunFrames(kWarmUpSteps, kStep);
    for (auto _ : state) {
        w->loop.Frame(kStep);
    }
    benchmark::DoNotOptimize(w->car->position());
    state.counters["carX"] = w->car->position().x;
}
BENCHMARK(BM_DrivingThroughLayer)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

void BM_DrivingRawBox2D(benchmark::State& state) {
    auto w = std::make_unique<RawWorld>();
    for (int i = 0; i < kWarmUpSteps; ++i) {
        w->Step(true);
    }
    for (auto _ : state) {
        w->Step(true);
    }
    benchmark::DoNotOptimize(w->car->GetPosition());
    state.counters["carX"] = w->car->GetPosition().x;
}
BENCHMARK(BM_DrivingRawBox2D)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredSteps);

// Resting: the car has landed and gone to sleep; what is left is the fixed cost of a step.
void BM_RestingThroughLayer(benchmark::State& state) {
    auto w = std::make_unique<OurWorld>();
    w->car->GetComponent<Drive>()->SetEnabled(false);
    w->loop.RunFrames(kWarmUpSteps, kStep);
    for (auto _ : state) {
        w->loop.Frame(kStep);
    }
    state.counters["asleep"] = w->car->IsSleeping() ? 1 : 0;
}
BENCHMARK(BM_RestingThroughLayer)->Unit(benchmark::kMicrosecond);

void BM_RestingRawBox2D(benchmark::State& state) {
    auto w = std::make_unique<RawWorld>();
    for (int i = 0; i < kWarmUpSteps; ++i) {
        w->Step(false);
    }
    for (auto _ : state) {
        w->Step(false);
    }
    state.counters["asleep"] = w->car->IsAwake() ? 0 : 1;
}
BENCHMARK(BM_RestingRawBox2D)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
