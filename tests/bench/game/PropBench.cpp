// Moving obstacles in a physics step without events: 19 map pieces with 6 obstacles each (a swing,
// a spin, a slide, a tilt, a slide-and-tilt, all running, and an armed drop), stepped with no car
// touching them. Budget: no heap allocation in the obstacles' step; the counters report the
// allocations per step of the obstacles alone and of the whole fixed step with physics.

#include "game/world/DynamicMapCtrl.h"
#include "support/CountingAllocator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

using S = DynamicMapCtrl::State;

// With six obstacles on each piece this makes 19 * 6 = 114 obstacles.
constexpr int kPieces = 19;
// Obstacles sit at x = 0 to 32 within a piece, so a spacing of 40 keeps the last one clear of the
// next piece's first.
constexpr float kPieceLength = 40;

// The world both benchmarks step. Its constructor leaves the obstacles already in motion, so the
// measured loops contain no setup.
struct ObstacleWorld {
    engine::Scene scene;
    // Built from the scene, so it must stay declared after it.
    engine::Loop loop{scene};
    // Obstacles that start only when touched, four per piece. The pointers don't own; the objects
    // belong to their pieces, which the scene adopts.
    std::vector<DynamicMapCtrl*> triggered;

    ObstacleWorld() {
        scene.MakeCurrent();
        engine::PhysicsWorld::For(scene).Attach(loop);
        for (int i = 0; i < kPieces; ++i) {
            auto piece = engine::GameObject::CreateDetached("piece");
            piece->SetTag("Map");
            piece->transform().SetLocalPosition({kPieceLength * static_cast<float>(i), 0, 0});
            Add(*piece, S::PingPong, {0, 2}, [](DynamicMapCtrl& c) {
                c.MoveSpeed = 0.5f;
                c.Target = {4, 2};
                c.Target1 = {0, 2};
            });
            Add(*piece, S::Rotate, {8, 2}, [](DynamicMapCtrl& c) { c.RotateSpeed = 90; });
            // Long slow motions, so they keep running for the whole benchmark.
            Add(*piece, S::EMove, {14, 2}, [](DynamicMapCtrl& c) {
                c.MoveSpeed = 1e-6f;
                c.Target = {1e4f, 2};
            });
            Add(*piece, S::ERotate, {20, 2}, [](DynamicMapCtrl& c) {
                c.Angle = 1e7f;
                c.RotateSpeed = 1e-7f;
            });
            Add(*piece, S::EMoveAndRotate, {26, 2}, [](DynamicMapCtrl& c) {
                c.MoveSpeed = 1e-6f;
                c.Target = {1e4f, 2};
                c.Angle = 1e7f;
                c.RotateSpeed = 1e-7f;
            });
            // The long wait keeps the drop armed instead of letting it fall during the run.
            Add(*piece, S::EDrop, {32, 2}, [](DynamicMapCtrl& c) { c.WaitTime = 1e9f; });
            scene.Adopt(std::move(piece));
        }
        // The obstacles go through one frame before the touches below are delivered.
        loop.Frame(0.02);
        auto toucher = engine::GameObject::Create("car");
        toucher->SetTag("Player");
        // Far from the pieces, which begin at x = 0, so the box takes part only in the touches
        // made by hand below.
        toucher->transform().SetPosition({-100, 50, 0});
        auto* box = toucher->AddComponent<engine::BoxCollider2D>();
        for (DynamicMapCtrl* c : triggered) {
            // The contact is constructed and handed straight to the obstacle, without waiting for
            // physics to find one. The collider is dereferenced unchecked, which relies on Add
            // giving every obstacle a box.
            engine::Collision2D touch(*box, *c->GetComponent<engine::Collider2D>(), {}, {});
            engine::ComponentCallbacks::CollisionEnter(*c, touch);
        }
        // Ten more frames let the triggered motions get under way before anything is counted.
        loop.RunFrames(10, 0.02);
    }

    // Builds one obstacle at a position relative to its piece. The type and its tuning are set
    // while the object is still detached, before it becomes a child of the piece.
    template <class F>
    void Add(engine::GameObject& piece, S type, engine::Vec2 at, F configure) {
        auto ob = engine::GameObject::CreateDetached("obstacle");
        ob->SetTag("Map");
        ob->transform().SetLocalPosition({at.x, at.y, 0});
        ob->AddComponent<engine::Rigidbody2D>();
        ob->AddComponent<engine::BoxCollider2D>()->SetSize({3, 0.3f});
        auto* c = ob->AddComponent<DynamicMapCtrl>();
        c->type = type;
        configure(*c);
        // The swing and the spin are left out because they need no touch to run.
        if (type == S::EMove || type == S::ERotate || type == S::EMoveAndRotate || type == S::EDrop) {
            triggered.push_back(c);
        }
        piece.AddChild(std::move(ob));
    }
};

void BM_ObstacleFixedUpdate(benchmark::State& state) {
    // Counting is on while the world is built, but the total is read afterwards into `before`, so
    // only the difference made by the loop is reported.
    halvex_test::countAllocations = true;
    ObstacleWorld w;
    const std::int64_t before = halvex_test::allocations.load();
    std::int64_t steps = 0;
    for (auto _ : state) {
        // The fixed update is called directly instead of through the loop, so the clock's flag has
        // to be raised and lowered by hand around it.
        w.scene.clock().inFixedStep = true;
        w.scene.RunFixedUpdate();
        w.scene.clock().inFixedStep = false;
        ++steps;
    }
    // Divided as doubles, so rare allocations still show: 5 in 1000 steps gives 0.005. The lower
    // bound of 1 avoids dividing by zero when no step ran.
    state.counters["allocs_per_step"] = static_cast<double>(halvex_test::allocations.load() - before) /
                                        static_cast<double>(std::max<std::int64_t>(steps, 1));
    state.counters["obstacles"] = static_cast<double>(kPieces * 6);
}
BENCHMARK(BM_ObstacleFixedUpdate);

// Goes through the loop instead, so the physics attached in the constructor and the rest of the
// frame count as well. Comparing the two allocation counters shows what is added beyond the
// obstacles' own step.
void BM_ObstacleFixedStepWithPhysics(benchmark::State& state) {
    halvex_test::countAllocations = true;
    ObstacleWorld w;
    const std::int64_t before = halvex_test::allocations.load();
    std::int64_t steps = 0;
    for (auto _ : state) {
        w.loop.Frame(0.02);
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(halvex_test::allocations.load() - before) /
                                        static_cast<double>(std::max<std::int64_t>(steps, 1));
}
BENCHMARK(BM_ObstacleFixedStepWithPhysics);

} // namespace

BENCHMARK_MAIN();
