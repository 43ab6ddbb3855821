/*
 * Measures what a JSON template of 500 objects costs to load, split into parsing plus
 * instantiating, instantiating alone and parsing alone. The three benchmarks share one generated
 * text, in which two small component types supply plain fields and references to other objects.
 * Each benchmark registers those types before it parses, since the text refers to them by type
 * name. Where copies are made, they are destroyed with the clock paused, so teardown stays out of
 * the result.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Fields.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Carries one field of each plain kind the text uses: float, int, vector, colour and a list of
// floats. The names passed to Field are the keys under "fields" in the JSON, so a rename has to be
// made in both places.
class Part : public engine::Component {
    ENGINE_COMPONENT(Part)

public:
    float mass = 1;
    int kind = 0;
    engine::Vec2 offset{};
    engine::Color color{};
    std::vector<float> ratios;
    void VisitFields(engine::FieldVisitor& v) override {
        Field(v, "mass", mass);
        Field(v, "kind", kind);
        Field(v, "offset", offset);
        Field(v, "color", color);
        Field(v, "ratios", ratios);
    }
};

// Holds the two kinds of reference, one to an object and one to a component. The JSON gives both
// as the name of the group, so loading a piece includes turning names into pointers.
class Link : public engine::Component {
    ENGINE_COMPONENT(Link)

public:
    engine::Ref<engine::GameObject> target;
    Part* part = nullptr;
    void VisitFields(engine::FieldVisitor& v) override {
        Field(v, "target", target);
        Field(v, "part", part);
    }
};

/// 500 objects: a root, 49 groups of 9 pieces and 9 more pieces under the last group, each with
/// a Part and a Link pointing at its group.
std::string FiveHundredObjects() {
    // The root counts as the first object and has a Part but no Link, as do the groups; only the
    // pieces carry both.
    std::string json = R"({"name": "Map", "components": [{"type": "Part"}], "children": [)";
    int objects = 1;
    for (int g = 0; g < 50; ++g) {
        std::string group = "G";
        group += std::to_string(g);
        json += g ? "," : "";
        json += R"({"name": ")";
        json += group;
        json += R"(", "components": [{"type": "Part", "fields": {"mass": 1}}], "children": [)";
        ++objects;
        // The last group is one piece short to land on the total: 1 root + 50 groups + 49 * 9
        // pieces + 8 pieces = 500.
        int pieces = g == 49 ? 8 : 9;
        for (int i = 0; i < pieces; ++i, ++objects) {
            json += i ? "," : "";
            json += R"({"name": "P)";
            json += std::to_string(i);
            json += R"(", "tag": "Ground", "layer": 3, "transform": {"position": [)";
            json += std::to_string(i);
            json += R"(, 0.5, 0], "rotation": [0, 0, 15], "scale": [1, 1, 1]}, "components": [
                {"type": "Part", "fields": {"mass": 2.5, "kind": 3, "offset": [0.1, 0.2],
                                             "color": "#80FF00FF", "ratios": [1, 2, 3]}},
                {"type": "Link", "fields": {"target": ")";
            json += group;
            json += R"(", "part": ")";
            json += group;
            json += R"("}}]})";
        }
        json += "]}";
    }
    json += "]}";
    // The benchmarks report a fixed 500 items per iteration, so a change to the loops that alters
    // the count stops the run instead of skewing the rates.
    if (objects != 500) {
        std::abort();
    }
    return json;
}

// Runs again whenever the library calls a benchmark function, so registering the same type
// repeatedly has to stay harmless.
void Register() {
    ENGINE_REGISTER_COMPONENT(Part);
    ENGINE_REGISTER_COMPONENT(Link);
}

// Parse the 500-object template and instantiate it into a scene.
void BM_ParseAndInstantiate500(benchmark::State& state) {
    Register();
    const std::string json = FiveHundredObjects();
    engine::Scene scene;
    scene.MakeCurrent();
    for (auto _ : state) {
        std::string error;
        auto root = engine::Template::Parse(json, "Map.json", error);
        if (!root) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::GameObject* copy = scene.Instantiate(*root);
        benchmark::DoNotOptimize(copy);
        // The copy and the parsed template are both released while the clock is stopped, and the
        // destroy queue is drained so that copies don't pile up in the scene.
        state.PauseTiming();
        scene.Destroy(copy);
        scene.ProcessDestroyQueue();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ParseAndInstantiate500)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly(true);

// Instantiate an already parsed 500-object template.
void BM_Instantiate500(benchmark::State& state) {
    Register();
    std::string error;
    // Parsed once before the loop; every iteration copies from this same template.
    auto root = engine::Template::Parse(FiveHundredObjects(), "Map.json", error);
    if (!root) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Scene scene;
    scene.MakeCurrent();
    for (auto _ : state) {
        engine::GameObject* copy = scene.Instantiate(*root);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        scene.Destroy(copy);
        scene.ProcessDestroyQueue();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Instantiate500)->Unit(benchmark::kMicrosecond)->Repetitions(9)->DisplayAggregatesOnly(true);

// Parse alone, for comparison.
void BM_Parse500(benchmark::State& state) {
    Register();
    const std::string json = FiveHundredObjects();
    for (auto _ : state) {
        // Both locals end with the iteration while the clock runs, so releasing the parsed result
        // is timed here, unlike in BM_ParseAndInstantiate500.
        std::string error;
        auto root = engine::Template::Parse(json, "Map.json", error);
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Parse500)->Unit(benchmark::kMicrosecond)->Repetitions(9)->DisplayAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
