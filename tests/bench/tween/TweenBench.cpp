#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace tween = engine::tween;

constexpr int kTweens = 1000;

/// A scene with a tween manager; tweens loop back and forth for ever so all stay running.
struct Fixture {
    Fixture() {
        scene.MakeCurrent();
        manager = scene.AddService(std::make_unique<tween::TweenManager>());
    }
    engine::Scene scene;
    tween::TweenManager* manager = nullptr;
};

void Run(benchmark::State& state, tween::TweenManager& manager) {
    manager.Update(1.0 / 60.0, 1.0 / 60.0); // the first update reads the start values
    for (auto _ : state) {
        manager.Update(1.0 / 60.0, 1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

// One frame of 1,000 local moves of separate objects (the usual world-object tween).
void BM_Update1000LocalMoves(benchmark::State& state) {
    Fixture f;
    for (int i = 0; i < kTweens; ++i) {
        auto& t = engine::GameObject::Create("o")->transform();
        tween::LocalMove(t, {10, 5, 0}, 1.0f + 0.001f * i).SetLoops(-1, tween::LoopType::Yoyo);
    }
    Run(state, *f.manager);
}
BENCHMARK(BM_Update1000LocalMoves)->Unit(benchmark::kMicrosecond);

// One frame of 1,000 anchored-position slides of UI nodes under one canvas, eased with OutBack.
void BM_Update1000AnchorPos(benchmark::State& state) {
    Fixture f;
    auto& canvas = static_cast<engine::RectTransform&>(
        f.scene.Adopt(engine::RectTransform::CreateUIObject("Canvas"))->transform());
    canvas.SetRootSize({1080, 1920});
    for (int i = 0; i < kTweens; ++i) {
        auto& node = engine::RectTransform::CreateUIChild(canvas, "n");
        tween::AnchorPos(node, {300, -200}, 1.0f + 0.001f * i)
            .SetEase(tween::Ease::OutBack)
            .SetLoops(-1, tween::LoopType::Yoyo);
    }
    Run(state, *f.manager);
}
BENCHMARK(BM_Update1000AnchorPos)->Unit(benchmark::kMicrosecond);

// One frame of 1,000 getter/setter float tweens (volumes), with an update callback each.
void BM_Update1000FloatsWithCallbacks(benchmark::State& state) {
    Fixture f;
    std::vector<float> values(kTweens, 1.0f);
    int calls = 0;
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        tween::To([v] { return *v; }, [v](float x) { *v = x; }, 0.0f, 2.0f)
            .SetLoops(-1, tween::LoopType::Yoyo)
            .OnUpdate([&calls] { ++calls; });
    }
    Run(state, *f.manager);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_Update1000FloatsWithCallbacks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
