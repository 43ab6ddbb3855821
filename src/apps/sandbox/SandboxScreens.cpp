/*
 * Opens one game screen by name on a canvas built in code, with no scene template. SetupScreen
 * registers the component types, builds the Canvas and Main objects, hands them to the scene, and
 * then lets a new screen manager create the screen. ScreenRun holds the loader and manager, and
 * its Reset releases them in dependency order.
 */
#include "SandboxScreens.h"

#include "game/screens/ScreenComponents.h"
#include "game/ui/GameUIComponents.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMgr.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace sandbox {

ScreenRun::ScreenRun() = default;

ScreenRun::~ScreenRun() {
    Reset();
}

void ScreenRun::Reset() {
    // The scene owns the screen, so the pointer is just dropped. A repeated Reset, such as the
    // destructor's after an explicit one, finds only nulls.
    screen = nullptr;
    mgr.reset();
    loader.reset();
}

bool SetupScreen(engine::App& app, std::string_view name, ScreenRun& run) {
    RegisterGameUIComponents();
    RegisterScreenComponents();
    engine::tween::TweenManager::Install(app.loop());

    // The screen root as the game's start scene has it; clicks reach it through its raycaster
    // and those the screen manager gives every sorted layer.
    auto root = engine::RectTransform::CreateUIObject("Canvas");
    root->AddComponent<engine::Canvas>();
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
    root->AddComponent<engine::GraphicRaycaster>();
    auto main = engine::RectTransform::CreateUIObject("Main");
    auto& mainRect = static_cast<engine::RectTransform&>(main->transform());
    // Anchors at opposite corners with no size delta make Main fill the whole canvas, whatever its
    // size.
    mainRect.SetAnchors({0, 0}, {1, 1});
    mainRect.SetSizeDelta({0, 0});
    root->AddChild(std::move(main));
    app.scene().Adopt(std::move(root));

    run.loader = std::make_unique<engine::AssetLoader>();
    run.mgr = std::make_unique<OrvelBasic::UI::UIMgr>(*run.loader);
    std::string path = "UI/UI_" + std::string(name);
    run.screen = run.mgr->CreateUIByPath<OrvelBasic::UI::UIBase>(path);
    // On failure the loader and manager stay in `run` until its Reset.
    if (!run.screen) {
        engine::Log::Error("sandbox: the screen " + path + " could not be opened");
        return false;
    }
    return true;
}

} // namespace sandbox
