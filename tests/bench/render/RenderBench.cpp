/*
 * Builds one fixed scene on a headless 540 by 960 device and times RenderSystem::Render over it,
 * with bloom enabled and with it disabled. The world's constructor sets up the device, then the
 * scene, then the render service, and only then fills the scene with objects. Nothing moves
 * between frames, so after one untimed render each timed frame draws the same content. The drawn
 * and culled counters are read from the stats of the last frame.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Bloom.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/PolygonRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

/// A world like the game's: 19 track pieces of 200-point strips with glow lines, a car of a
/// few sprites and polygons, a backdrop line far behind, a perspective camera with bloom.
struct GameLikeWorld {
    std::unique_ptr<Graphics> graphics;
    // Declared after graphics so that it is destroyed before it: the render system it owns is
    // built on that device.
    std::unique_ptr<Scene> scene;
    // Not owned here; the scene takes the service, so this pointer is good only as long as the
    // scene.
    RenderSystem* render = nullptr;
    std::shared_ptr<Material> mapMaterial = std::make_shared<Material>("MapMat");

    explicit GameLikeWorld(bool bloomOn) {
        std::string error;
        graphics = Graphics::CreateHeadless(540, 960, error);
        scene = std::make_unique<Scene>();
        // The GameObject::Create calls below name no scene, so this one has to be current before
        // the first of them.
        scene->MakeCurrent();
        render = scene->AddService(std::make_unique<RenderSystem>(*scene, *graphics));
        mapMaterial->SetColor({0.2f, 0.9f, 1.0f, 1});
        mapMaterial->SetColor(Material::kGlowColor, {0.2f, 0.9f, 1.0f, 0.6f});

        constexpr int kPieces = 19, kPoints = 200;
        constexpr float kPieceLength = 20.0f;
        for (int piece = 0; piece < kPieces; ++piece) {
            std::vector<Vec2> pts;
            std::vector<Vec3> line;
            for (int i = 0; i < kPoints; ++i) {
                // Dividing by kPoints - 1 puts the last point exactly on the piece's end: i = 199
                // gives x = 20, where the next piece begins.
                float x = kPieceLength * static_cast<float>(i) / (kPoints - 1);
                // Heights come from the distance along the whole track, so neighbours meet without
                // a step: the end of piece 0 and the start of piece 1 both use gx = 20.
                float gx = piece * kPieceLength + x;
                float y = 2.0f * std::sin(gx * 0.15f) + 0.8f * std::sin(gx * 0.9f);
                pts.push_back({x, y});
                line.push_back({x, y, 0});
            }
            auto* go = GameObject::Create("Map" + std::to_string(piece));
            // Origins run from -30 in steps of 20 up to 330. The car at x = 0 is over piece 1,
            // which covers -10 to 10, and the rest of the track stretches far to the right of the
            // camera.
            go->transform().SetPosition({piece * kPieceLength - 30.0f, -3.0f, 0});
            auto* strip = go->AddComponent<PolygonRenderer>();
            strip->SetShape(PolygonShape::Strip);
            strip->SetPoints(pts);
            strip->SetThickness(6.0f);
            strip->SetGradient({0.05f, 0.25f, 0.35f, 1}, {0.0f, 0.02f, 0.05f, 1});
            strip->SetSharedMaterial(mapMaterial);
            auto* glow = go->AddComponent<LineRenderer>();
            glow->SetPositions(line);
            glow->SetWidth(0.12f);
            glow->SetGlowWidth(0.35f);
            glow->SetColor(Color::White());
            glow->SetGlowColor({1, 1, 1, 0.8f});
            glow->SetSharedMaterial(mapMaterial);
        }
        // Backdrop far behind: parallax.
        auto* back = GameObject::Create("Backdrop")->AddComponent<LineRenderer>();
        // With the camera at z = -14 this is 54 units away in depth, against 14 for the track.
        back->transform().SetPosition({0, 4, 40});
        std::vector<Vec3> hills;
        for (int i = 0; i < 100; ++i) {
            hills.push_back({-60.0f + i * 1.5f, 3.0f * std::sin(i * 0.3f), 0});
        }
        back->SetPositions(hills);
        back->SetWidth(0.3f);
        back->SetGlowWidth(1.0f);
        back->SetColor({0.8f, 0.2f, 1, 1});
        back->SetGlowColor({0.8f, 0.2f, 1, 0.5f});

        // The car: body polygon, outline line, two wheel sprites, a driver sprite.
        auto wheelTex = Texture::Create(64, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // 31.5 is the middle of texels 0 to 63. Radius 30 leaves a clear rim: in row 31, x
                // = 1 is 30.5 away and stays clear, while x = 2 is 29.5 away and is filled.
                float d = std::hypot(x - 31.5f, y - 31.5f);
                wheelTex->SetPixel(x, y, d < 30 ? Color{1, 0.8f, 0.2f, 1} : Color::Clear());
            }
        }
        // At 100 pixels per unit the 64-pixel disc is 0.64 units wide.
        auto wheel = Sprite::Create(wheelTex, RectInt{0, 0, 64, 64}, {0.5f, 0.5f}, 100);
        auto* car = GameObject::Create("Player0");
        car->transform().SetPosition({0, 0.5f, 0});
        auto* body = car->AddComponent<PolygonRenderer>();
        body->SetPoints({{-1.2f, 0}, {1.2f, 0}, {1.0f, 0.5f}, {0.2f, 0.9f}, {-0.8f, 0.8f}});
        body->SetGradient({1, 0.3f, 0.5f, 1}, {0.4f, 0.05f, 0.2f, 1});
        // The car's parts share z = 0, so their order comes from these numbers: body 2, outline 3,
        // wheels 4, driver 5.
        body->SetSortingOrder(2);
        auto* outline = car->AddComponent<LineRenderer>();
        outline->SetPositions(
            {{-1.2f, 0, 0}, {1.2f, 0, 0}, {1.0f, 0.5f, 0}, {0.2f, 0.9f, 0}, {-0.8f, 0.8f, 0}});
        outline->SetLoop(true);
        outline->SetWidth(0.06f);
        outline->SetGlowWidth(0.2f);
        outline->SetSortingOrder(3);
        for (float x : {-0.8f, 0.8f}) {
            auto* w = GameObject::Create("Wheel");
            w->transform().SetParent(&car->transform(), false);
            // Set after parenting, so the offset is measured from the car.
            w->transform().SetLocalPosition({x, 0, 0});
            auto* sr = w->AddComponent<SpriteRenderer>();
            sr->SetSprite(wheel);
            sr->SetSortingOrder(4);
        }
        auto* driver = GameObject::Create("Driver");
        driver->transform().SetParent(&car->transform(), false);
        driver->transform().SetLocalPosition({0, 0.7f, 0});
        auto* dsr = driver->AddComponent<SpriteRenderer>();
        dsr->SetSprite(wheel);
        // The same 64-pixel image comes out 0.4 units wide here.
        dsr->SetPixelsPerUnit(160);
        dsr->SetSortingOrder(5);

        auto* camGo = GameObject::Create("Main Camera");
        camGo->SetTag(Camera::kMainCameraTag);
        camGo->transform().SetPosition({0, 1, -14});
        // Needs both positions set first, as the direction is taken from the camera to the car.
        camGo->transform().LookAt(car->transform().Position());
        camGo->AddComponent<Camera>()->SetBackgroundColor({0.01f, 0.01f, 0.04f, 1});
        auto* bloom = camGo->AddComponent<Bloom>();
        bloom->SetThreshold(0.6f);
        bloom->SetIntensity(1.5f);
        bloom->SetRadius(24);
        // The component is added in both runs and only its enabled flag differs, so the two scenes
        // are otherwise equal.
        bloom->SetEnabled(bloomOn);
    }
};

void BM_GameFrame540x960(benchmark::State& state) {
    // Built outside the timed loop, so scene setup is not measured.
    GameLikeWorld world(state.range(0) != 0);
    world.render->Render(); // warm the GPU copies and the geometry caches
    for (auto _ : state) {
        world.render->Render();
    }
    state.counters["drawn"] = world.render->LastStats().drawn;
    state.counters["culled"] = world.render->LastStats().culled;
    state.SetLabel(state.range(0) ? "bloom on" : "bloom off");
}
// Argument 1 runs with bloom and 0 without. Each is repeated five times and only the aggregates,
// such as mean and deviation, are reported.
BENCHMARK(BM_GameFrame540x960)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
