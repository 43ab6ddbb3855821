#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

inline engine::RectTransform& Rt(engine::GameObject* g) {
    return *static_cast<engine::RectTransform*>(&g->transform());
}

/// A scene with a root canvas (scaler, raycaster) covering a screen of kW x kH pixels, a frame
/// loop, and helpers to add elements and feed pointers.
class UIFixture : public ::testing::Test {
protected:
    static constexpr float kW = 540;
    static constexpr float kH = 960;

    void SetUp() override {
        engine::Input::Reset();
        scene = std::make_unique<engine::Scene>();
        scene->MakeCurrent();
        loop = std::make_unique<engine::Loop>(*scene);
        canvasSystem = &engine::CanvasSystem::Of(*scene);
        canvasSystem->SetScreenSize({kW, kH});
        events = &engine::EventSystem::Of(*scene);
        canvas = MakeCanvas("Canvas", {kW, kH});
    }
    void TearDown() override {
        scene.reset();
        engine::Input::Reset();
    }

    /// A root canvas with a scaler whose reference resolution is `reference` (scale 1 here).
    engine::Canvas* MakeCanvas(const std::string& name, engine::Vec2 reference, int sortingOrder = 0) {
        engine::GameObject* g = scene->Adopt(engine::RectTransform::CreateUIObject(name));
        auto* c = g->AddComponent<engine::Canvas>();
        c->SetSortingOrder(sortingOrder);
        auto* scaler = g->AddComponent<engine::CanvasScaler>();
        scaler->SetReferenceResolution(reference);
        g->AddComponent<engine::GraphicRaycaster>();
        return c;
    }

    /// A child UI object of `size` anchored at the parent's centre at `position` (canvas units).
    engine::RectTransform& Element(engine::Transform& parent, const std::string& name, engine::Vec2 size,
                                   engine::Vec2 position = {}) {
        engine::RectTransform& rt = engine::RectTransform::CreateUIChild(parent, name);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        return rt;
    }
    engine::RectTransform& Element(const std::string& name, engine::Vec2 size, engine::Vec2 position = {}) {
        return Element(canvas->transform(), name, size, position);
    }
    /// An element with a plain coloured Image.
    engine::Image* Box(engine::Transform& parent, const std::string& name, engine::Vec2 size,
                       engine::Vec2 position, engine::Color color = engine::Color::White()) {
        auto* image = Element(parent, name, size, position).gameObject().AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }

    /// Screen pixels (bottom-left origin) of a point given in canvas units from the centre (scale 1).
    static engine::Vec2 Screen(engine::Vec2 fromCentre) {
        return {kW / 2 + fromCentre.x, kH / 2 + fromCentre.y};
    }

    void Pointer(engine::PointerPhase phase, engine::Vec2 position, int id = 0) {
        engine::PointerEvent e;
        e.pointerId = id;
        e.phase = phase;
        e.position = position;
        e.pressed = phase == engine::PointerPhase::Began || phase == engine::PointerPhase::Moved;
        events->ProcessEvent(e);
    }
    void Tap(engine::Vec2 position) {
        Pointer(engine::PointerPhase::Began, position);
        Pointer(engine::PointerPhase::Ended, position);
    }
    /// Runs frames of 1/60 s.
    void Frames(int n) { loop->RunFrames(n, 1.0 / 60.0); }

    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<engine::Loop> loop;
    engine::CanvasSystem* canvasSystem = nullptr;
    engine::EventSystem* events = nullptr;
    engine::Canvas* canvas = nullptr;
};

/// Pixels of a headless frame.
struct Frame {
    std::vector<std::uint32_t> argb;
    int w = 0, h = 0;

    engine::Color At(int x, int y) const {
        std::uint32_t p =
            argb.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x));
        return {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f, 1.0f};
    }
    /// Pixels in the rectangle (top-left origin) brighter than `level` in any channel.
    int CountLit(int x0, int y0, int x1, int y1, float level = 0.25f) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                engine::Color c = At(x, y);
                n += (c.r > level || c.g > level || c.b > level) ? 1 : 0;
            }
        }
        return n;
    }
};

/// Draws the scene's canvases into a fresh headless frame of `w` x `h` and reads it back.
inline Frame DrawFrame(engine::CanvasSystem& canvases, engine::Graphics& graphics) {
    graphics.BeginFrame();
    canvases.Draw(graphics);
    Frame f;
    f.w = graphics.Width();
    f.h = graphics.Height();
    EXPECT_TRUE(graphics.ReadFrame(f.argb));
    return f;
}

} // namespace test
