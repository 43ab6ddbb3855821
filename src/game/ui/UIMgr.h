#pragma once

#include "game/common/Delegate.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIType.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AssetHandle;
class AssetLoader;
class Camera;
class Canvas;
class GameObject;
class RectTransform;
class Transform;
} // namespace engine

namespace OrvelBasic::UI {

/// The screen manager: owns the screen root ("Canvas") of the scene with one layer root per
/// UIType under "Canvas/Main", opens screen templates by path into the layer each screen declares,
/// gives every opening a 64-bit identifier and closes screens by it. One per game, made by the
/// game controller before any screen opens. Main thread only.
class UIMgr {
public:
    /// Finds the scene's "Canvas" (logs "UIRoot not found" when there is none: then nothing
    /// opens), matches its scaler to the height on screens wider than 16:9 and builds the layer
    /// roots. `assets` loads the templates and must outlive the manager.
    explicit UIMgr(engine::AssetLoader& assets);
    ~UIMgr();
    UIMgr(const UIMgr&) = delete;
    UIMgr& operator=(const UIMgr&) = delete;

    engine::Ref<engine::Camera> UICamera;           ///< the main camera when the manager was made
    engine::Ref<engine::RectTransform> CanvasTrans; ///< the screen root
    engine::Ref<engine::Canvas> Canvas;             ///< the screen root's canvas

    /// Opens the screen of `uiPath` now: with `onlyOne` an open screen of that path is shown and
    /// returned instead; a hidden one is reused before a new one is loaded. Null when the template
    /// cannot be loaded (logged) or there is no screen root.
    engine::GameObject* CreateUIByPath(std::string_view uiPath, bool onlyOne = true);
    /// CreateUIByPath, giving the screen's UIBase as a T; null when no screen was made or it is no T.
    template <class T>
    T* CreateUIByPath(std::string_view uiPath, bool onlyOne = true) {
        return AsScreen<T>(CreateUIByPath(uiPath, onlyOne));
    }

    /// Opens the screen of `uiPath` and calls `act` with its root: at once when an open (with
    /// `onlyOne`) or hidden screen is taken, else when the template has loaded in a later frame.
    /// Requests for a path whose load is in flight share that load: one screen, each callback once,
    /// in request order. A template that fails to load calls nobody (logged).
    void CreateUIByPathAsync(std::string_view uiPath, std::function<void(engine::GameObject*)> act,
                             bool onlyOne = true);
    /// CreateUIByPathAsync, handing the screen's UIBase as a T (null when it is no T).
    template <class T>
    void CreateUIByPathAsync(std::string_view uiPath, std::function<void(T*)> act, bool onlyOne = true) {
        CreateUIByPathAsyncEx(uiPath,
                              act ? std::function<void(engine::GameObject*)>(
                                        [act](engine::GameObject* root) { act(AsScreen<T>(root)); })
                                  : std::function<void(engine::GameObject*)>(),
                              onlyOne);
    }

    /// The first open screen opened from `uiPath` (in identifier order), or null.
    UIBase* GetUIByPath(std::string_view uiPath) const;
    /// Closes the open screen `uiGUID`: OnClose, then destroyed (CloseType 0, or `force`) or hidden
    /// for reuse (CloseType 1). Identifiers that are not open are ignored.
    void Close(std::int64_t uiGUID, bool force = false);
    /// Closes every screen open when the call starts; screens opened meanwhile stay open.
    void CloseAll(bool force = false);
    /// The layer root of `type`, or null for a value without one.
    engine::RectTransform* GetUIParent(::OrvelBasic::UI::UIType type) const;
    /// The next identifier: one more than the last, wrapping to 0 instead of reaching 2^63 - 1.
    std::int64_t GetNextGUID();
    /// Puts `uiRect` under `parent` at scale 1 and anchored position 0; with `matchParent` its
    /// corner offsets are zeroed too, so it fills the parent.
    static void SetUIParent(engine::RectTransform& uiRect, engine::Transform& parent, bool matchParent);

    /// Every open screen that still exists, in identifier order.
    std::vector<UIBase*> OpenScreens() const;
    /// Hidden screens kept for reuse under `uiPath`.
    std::size_t HiddenCount(std::string_view uiPath) const;
    /// True while an asynchronous load of `uiPath` is in flight.
    bool IsLoading(std::string_view uiPath) const;
    /// Sets the last identifier handed out (tests of the wrap-around).
    void SetLastGUID(std::int64_t guid) { m_nextGUID = guid; }

private:
    template <class T>
    static T* AsScreen(engine::GameObject* root);
    static UIBase* ScreenOf(engine::GameObject* root);

    void InitUIType();
    void CreateUIByPathAsyncEx(std::string_view uiPath, std::function<void(engine::GameObject*)> act,
                               bool onlyOne);
    /// Registers a new or reused screen root; `asset` (may be null) is released with the root.
    UIBase* HandleUI(engine::GameObject& obj, const std::shared_ptr<engine::AssetHandle>& asset);
    /// The reuse check of every open: an open screen of the path (with `onlyOne`) or a hidden one.
    bool __JudgeCacheAndShow(std::string_view uiPath, bool onlyOne, engine::GameObject*& ui);
    void __AddloadAction(const std::string& path, std::function<void(engine::GameObject*)> act);
    /// Instantiates a loaded screen template under its layer root and registers it.
    engine::GameObject* InstantiateScreen(const std::shared_ptr<engine::AssetHandle>& handle,
                                          std::string_view uiPath);

    std::map<::OrvelBasic::UI::UIType, engine::Ref<engine::RectTransform>> m_UIParentCache;
    std::map<std::int64_t, engine::Ref<UIBase>> m_UIOpening;
    std::map<std::string, std::vector<engine::Ref<UIBase>>, std::less<>> m_UIClose;
    std::int64_t m_nextGUID = 0;
    engine::AssetLoader& assets;
    std::map<std::string, Common::Delegate<engine::GameObject*>, std::less<>> __loadActionDic;
    std::map<std::string, bool, std::less<>> __loadStateDic;
    /// Handles of the loads in flight, per path.
    std::map<std::string, std::shared_ptr<engine::AssetHandle>, std::less<>> m_loadHandles;
    /// Lets completions of loads started by this manager notice that it is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

template <class T>
T* UIMgr::AsScreen(engine::GameObject* root) {
    return dynamic_cast<T*>(ScreenOf(root));
}

} // namespace OrvelBasic::UI
