/*
 * Shared base for the render tests: it draws a scene into memory and reads the result back as
 * packed pixels. SetUp builds graphics, scene and render system in that order, the helpers fill
 * the current scene, and Draw() renders and refreshes the pixel buffer. Pixel() and CountNear()
 * read that buffer, so they show the last Draw() and not later changes to the scene. Rows count
 * from the top, while the camera's screen points count from the bottom.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/PolygonRenderer.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test {

/// A headless graphics of 90 x 160 pixels, a scene drawn by a RenderSystem, helpers to place
/// cameras and squares, and the frame's pixels after Draw().
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kW = 90;
    static constexpr int kH = 160;

    void SetUp() override {
        std::string error;
        graphics = engine::Graphics::CreateHeadless(kW, kH, error);
        ASSERT_TRUE(graphics) << error;
        scene = std::make_unique<engine::Scene>();
        // GameObject::Create takes no scene argument, so the scene has to be current before a
        // helper places an object.
        scene->MakeCurrent();
        render = scene->AddService(std::make_unique<engine::RenderSystem>(*scene, *graphics));
    }
    void TearDown() override {
        // The scene goes first, because its RenderSystem was built with a reference to the
        // graphics.
        scene.reset();
        graphics.reset();
    }

    /// A perspective camera at `position` looking along +z, clearing to black.
    engine::Camera* AddCamera(engine::Vec3 position = {0, 0, -10},
                              const char* tag = engine::Camera::kMainCameraTag) {
        auto* go = engine::GameObject::Create("Camera");
        go->SetTag(tag);
        go->transform().SetPosition(position);
        auto* cam = go->AddComponent<engine::Camera>();
        cam->SetBackgroundColor(engine::Color::Black());
        return cam;
    }

    /// A filled square of half size `half` centred at `centre`.
    engine::PolygonRenderer* AddSquare(engine::Vec3 centre, float half, engine::Color color) {
        auto* go = engine::GameObject::Create("Square");
        go->transform().SetPosition(centre);
        auto* p = go->AddComponent<engine::PolygonRenderer>();
        p->SetPoints({{-half, -half}, {half, -half}, {half, half}, {-half, half}});
        p->SetColor(color);
        return p;
    }

    void Draw() {
        render->Render();
        ASSERT_TRUE(graphics->ReadFrame(pixels));
    }

    engine::Color Pixel(int x, int y) const {
        // Rows are kW pixels long: Pixel(45, 80) reads index 80 * 90 + 45 = 7245. Before the first
        // read the buffer is empty and at() throws. x must stay below kW, or the index falls into
        // the next row.
        std::uint32_t p = pixels.at(static_cast<std::size_t>(y) * kW + x);
        return {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f, 1.0f};
    }

    /// Pixels of the frame close to `c` (each channel within 0.2).
    int CountNear(engine::Color c) const {
        int n = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                engine::Color p = Pixel(x, y);
                if (std::abs(p.r - c.r) < 0.2f && std::abs(p.g - c.g) < 0.2f && std::abs(p.b - c.b) < 0.2f) {
                    ++n;
                }
            }
        }
        return n;
    }

    // Alpha is not compared, and a channel that differs by exactly `tol` does not match.
    static bool Near(engine::Color a, engine::Color b, float tol = 0.12f) {
        return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
    }

    std::unique_ptr<engine::Graphics> graphics;
    std::unique_ptr<engine::Scene> scene;
    // Owned by the scene, so it is valid only until TearDown resets the scene.
    engine::RenderSystem* render = nullptr;
    std::vector<std::uint32_t> pixels;
};

inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kGreen{0, 1, 0, 1};
inline constexpr engine::Color kBlue{0, 0, 1, 1};
inline constexpr engine::Color kBlack{0, 0, 0, 1};

} // namespace test
