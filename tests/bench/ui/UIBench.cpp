#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

/// A screen like the game's busiest: 100 rows of a panel image and a label (English or Chinese),
/// with buttons and filled images among them, 200 graphics in all, on a 1080 x 1920 layout
/// scaled to a 540 x 960 headless window.
struct Screen200 {
    std::unique_ptr<Graphics> graphics;
    std::unique_ptr<Scene> scene;
    CanvasSystem* canvases = nullptr;
    std::vector<Text*> labels;

    Screen200() {
        std::string error;
        graphics = Graphics::CreateHeadless(540, 960, error);
        scene = std::make_unique<Scene>();
        scene->MakeCurrent();
        GameObject* root = scene->Adopt(RectTransform::CreateUIObject("Canvas"));
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>()->SetReferenceResolution({1080, 1920});
        root->AddComponent<GraphicRaycaster>();
        canvases = &CanvasSystem::Of(*scene);
        for (int i = 0; i < 100; ++i) {
            int column = i % 4, row = i / 4;
            RectTransform& cell = RectTransform::CreateUIChild(root->transform(), "Cell" + std::to_string(i));
            cell.SetAnchors({0, 1}, {0, 1});
            cell.SetPivot({0, 1});
            cell.SetSizeDelta({250, 70});
            cell.SetAnchoredPosition({20.0f + 262.0f * column, -20.0f - 75.0f * row});
            auto* image = cell.gameObject().AddComponent<Image>();
            image->SetColor({0.2f + 0.02f * column, 0.3f, 0.5f, 1});
            if (i % 10 == 3) {
                image->SetType(Image::Type::Filled);
                image->SetFillAmount(0.7f);
            }
            if (i % 3 == 0) {
                cell.gameObject().AddComponent<Button>();
            }
            RectTransform& label = RectTransform::CreateUIChild(cell, "Label");
            label.SetAnchors({0, 0}, {1, 1});
            label.SetSizeDelta({-20, 0});
            auto* text = label.gameObject().AddComponent<Text>();
            text->SetText(i % 2 ? "Level " + std::to_string(i + 1)
                                : "第" + std::to_string(i + 1) + "关 开始");
            text->SetFontSize(32);
            text->SetAlignment(TextAnchor::MiddleCenter);
            labels.push_back(text);
        }
        Frame(); // glyphs rasterised, meshes built
    }
    void Frame() {
        graphics->BeginFrame();
        canvases->Draw(*graphics);
    }
};

/// Laying out and drawing the unchanged screen: what a menu costs every frame.
void BM_Screen200(benchmark::State& state) {
    Screen200 s;
    for (auto _ : state) {
        s.Frame();
    }
    state.counters["graphics"] = s.canvases->LastStats().graphics;
    state.counters["batches"] = s.canvases->LastStats().batches;
}
BENCHMARK(BM_Screen200)->Unit(benchmark::kMillisecond);

/// The same with ten labels changing every frame (count-downs, scores): their meshes rebuild.
void BM_Screen200_TenLabelsChanging(benchmark::State& state) {
    Screen200 s;
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (int i = 0; i < 10; ++i) {
            s.labels[static_cast<std::size_t>(i) * 10]->SetText(std::to_string(tick + i));
        }
        s.Frame();
    }
}
BENCHMARK(BM_Screen200_TenLabelsChanging)->Unit(benchmark::kMillisecond);

/// The screen's own work without the pixels: layout, meshes, batching and the calls into SDL, with a
/// one-pixel clip so SDL's software rasteriser fills next to nothing. The difference to BM_Screen200
/// is fill rate, which a GPU takes over on a device.
void BM_Screen200_WithoutFill(benchmark::State& state) {
    Screen200 s;
    for (auto _ : state) {
        s.graphics->BeginFrame();
        s.graphics->PushClip({0, 0, 1, 1});
        s.canvases->Draw(*s.graphics);
        s.graphics->PopClip();
    }
}
BENCHMARK(BM_Screen200_WithoutFill)->Unit(benchmark::kMillisecond);

/// An empty frame: the clear every frame pays before anything is drawn.
void BM_EmptyFrame(benchmark::State& state) {
    Screen200 s;
    for (auto _ : state) {
        s.graphics->BeginFrame();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

/// Layout and ordering alone (what each pointer event pays before its ray).
void BM_Screen200_RefreshOnly(benchmark::State& state) {
    Screen200 s;
    for (auto _ : state) {
        s.canvases->Refresh();
    }
}
BENCHMARK(BM_Screen200_RefreshOnly)->Unit(benchmark::kMicrosecond);

} // namespace

// HALVEX_UI_BENCH_SHOT=file.png saves the measured screen first, so drawing changes can be checked
// against an earlier picture of the same frame.
int main(int argc, char** argv) {
    if (const char* shot = std::getenv("HALVEX_UI_BENCH_SHOT")) {
        Screen200 s;
        s.Frame();
        s.graphics->EndFrame();
        std::string error;
        if (!s.graphics->SaveScreenshot(shot, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
