/*
 * Gives UI tests a fixture with one scene whose frames run only when a test asks for them. SetUp
 * registers the components, makes the scene current and points the asset system at a fresh folder.
 * A test then writes its templates, builds the canvas and steps the loop with Frames.
 * Assets::Update is called from a hook in that loop, so it goes forward with the frames.
 */
#pragma once

#include "game/ui/GameUIComponents.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace halvex_test {

/// A scene with a frame loop, tweens, the screen root "Canvas" (canvas, scaler, raycaster) with
/// its child "Main", a 1080 x 1920 screen and a private assets folder for screen templates.
class UiScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterUIComponents();
        RegisterGameUIComponents();
        scene.MakeCurrent();
        engine::tween::TweenManager::Install(loop);
        loop.AddInputHook([] { engine::Assets::Update(); });
        engine::Screen::SetSize(1080, 1920);
        static std::atomic<int> serial{0};
        // The process id keeps parallel test processes apart and the counter keeps fixtures of one
        // process apart: process 77 gets halvex-ui-77-0, then halvex-ui-77-1.
        assetsDir = std::filesystem::temp_directory_path() /
                    ("halvex-ui-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(assetsDir / "UI");
        engine::Assets::SetRoot(assetsDir);
    }
    void TearDown() override {
        // The asset root is global, so it is reset before its folder disappears and before the
        // next test.
        engine::Assets::Reset();
        // With an error code, a failed delete cannot throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(assetsDir, ec);
    }

    /// Builds "Canvas" with "Main" filling it, as the game's start scene has them.
    engine::GameObject& MakeCanvas() {
        auto root = engine::RectTransform::CreateUIObject("Canvas");
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::CanvasScaler>();
        root->AddComponent<engine::GraphicRaycaster>();
        auto main = engine::RectTransform::CreateUIObject("Main");
        auto& mainRect = static_cast<engine::RectTransform&>(main->transform());
        // Anchors on opposite corners plus a zero size delta make "Main" follow its parent's size.
        mainRect.SetAnchors({0, 0}, {1, 1});
        mainRect.SetSizeDelta({0, 0});
        root->AddChild(std::move(main));
        return *scene.Adopt(std::move(root));
    }

    /// Writes the template `assets/<path>.json`.
    void WriteAsset(std::string_view path, std::string_view json) {
        // The path may hold folders: "UI/Shop" becomes UI/Shop.json below the root.
        std::filesystem::path file = assetsDir / (std::string(path) + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << json;
    }

    void Frames(int n, double seconds = 0.1) { loop.RunFrames(n, seconds); }

    engine::Scene scene;
    // Built from the scene, so the scene must stay declared first: it is then constructed earlier
    // and destroyed later.
    engine::Loop loop{scene};
    std::filesystem::path assetsDir;
};

} // namespace halvex_test
