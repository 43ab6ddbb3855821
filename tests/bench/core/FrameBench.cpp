/*
 * Times a whole frame of the engine loop over 10,000 objects whose callbacks only increment a
 * counter, so the result is mostly the cost of the engine's own dispatch.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

namespace {

class Trivial : public engine::Component {
    ENGINE_COMPONENT(Trivial)

public:
    int ticks = 0;

protected:
    void FixedUpdate() override { ++ticks; }
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
};

// One frame (with its fixed step) of a scene of 10,000 objects, one trivial component each.
void BM_FrameOf10000Components(benchmark::State& state) {
    engine::Scene scene;
    scene.MakeCurrent();
    engine::Loop loop(scene);
    for (int i = 0; i < 10000; ++i) {
        engine::GameObject::Create("o")->AddComponent<Trivial>();
    }
    // One untimed frame first, so that first-frame work on the new components stays out of the
    // measurement.
    loop.Frame(0.02);
    for (auto _ : state) {
        loop.Frame(0.02);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameOf10000Components)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
