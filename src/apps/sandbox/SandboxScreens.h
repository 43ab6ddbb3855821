#pragma once

#include <memory>
#include <string_view>

namespace engine {
class App;
class AssetLoader;
} // namespace engine

namespace OrvelBasic::UI {
class UIBase;
class UIMgr;
} // namespace OrvelBasic::UI

namespace sandbox {

/// What a screen run keeps alive: the asset loader and the screen manager (both outlive the run).
struct ScreenRun {
    ScreenRun();
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;
    ~ScreenRun();
    /// Lets go of the manager, then of the loader its loads go through.
    void Reset();

    std::unique_ptr<engine::AssetLoader> loader;
    std::unique_ptr<OrvelBasic::UI::UIMgr> mgr;
    OrvelBasic::UI::UIBase* screen = nullptr; ///< the screen opened, owned by the scene
};

/// Builds a scene of screens into the app's scene instead of the drive: the screen root "Canvas"
/// (reference 1080 x 1920, expanding to the window) with its "Main", tweens on the loop, the
/// screen manager, and the screen "UI/UI_<name>" opened through it ("Sample": the UI sample).
/// False with the reason logged when the screen cannot be opened.
bool SetupScreen(engine::App& app, std::string_view name, ScreenRun& run);

} // namespace sandbox
