// The game's real frame: the program's own set-up (SetupGame, as halvex runs it) headless at
// 540x960 in an endless run with the automatic driver, warmed up for 5 s of game time. Measures
// one whole frame (input, steps, callbacks, drawing) and the drawing of the real scene alone
// (every camera with its bloom, the canvases). Budget: 4 ms a frame on one core.

#include "GameApp.h"

#include "engine/platform/App.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct RealGame {
    std::filesystem::path dir;
    std::unique_ptr<halvex::GameRun> run;
    std::unique_ptr<engine::App> app;

    RealGame() {
        dir = std::filesystem::temp_directory_path() / ("halvex-bench-frame-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        {
            // A returning player: the run starts without its first-time tutorial.
            auto store = engine::SettingsStore::Open((dir / "settings.db").string());
            for (const char* key : {"IsAgainGame", "IsEndlessToo"}) {
                store->SetInt(key, 1);
            }
        }
        engine::AppOptions options;
        options.headless = true;
        options.windowWidth = 540;
        options.windowHeight = 960;
        options.dataDir = dir;
        options.seed = 1;
        options.extra["--start"] = "endless";
        options.extra["--autopilot"] = "";
        run = std::make_unique<halvex::GameRun>();
        app = std::make_unique<engine::App>(options);
        if (!app->Init() || !halvex::SetupGame(*app, *run)) {
            app.reset();
            return;
        }
        for (int i = 0; i < 300 && app->Step(); ++i) {
        }
    }
    ~RealGame() {
        app.reset();
        run.reset();
        halvex::ForgetProcessState();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_RealGameFrame(benchmark::State& state) {
    RealGame game;
    if (!game.app) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        game.app->Step();
    }
}
BENCHMARK(BM_RealGameFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_RealSceneDraw(benchmark::State& state) {
    RealGame game;
    if (!game.app) {
        state.SkipWithError("the game did not start");
        return;
    }
    engine::RenderSystem& render = game.app->renderSystem();
    for (auto _ : state) {
        render.Render();
    }
    state.counters["drawn"] = render.LastStats().drawn;
}
BENCHMARK(BM_RealSceneDraw)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
