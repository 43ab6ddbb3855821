/*
 * Opens, tracks, reuses and closes screens. An open first goes through __JudgeCacheAndShow, which
 * takes an open or hidden screen; otherwise the template is loaded, and InstantiateScreen makes
 * the root and passes it to HandleUI, which gives it an identifier and enters it in m_UIOpening.
 * Close takes it out of that table and destroys it or moves it to m_UIClose under its path. Both
 * tables hold engine::Ref, so a screen that went another way is noticed when its entry is used.
 * The constructor builds the layer roots; without them no screen can be registered.
 */
#include "game/ui/UIMgr.h"

#include "game/common/XDebug.h"
#include "game/ui/UIAssetHolder.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"

#include <limits>
#include <utility>

namespace OrvelBasic::UI {

namespace {

constexpr std::uint32_t kUIChannel = 1;
constexpr int kUILayer = engine::Canvas::kLayer;

/// Logs a failure of the screen manager: on its channel, and on the platform log while that
/// channel is shut, so a broken screen set-up is never silent.
void LogUIError(std::string_view text) {
    if (XDebug::Active(kUIChannel)) {
        XDebug::LogError(text, kUIChannel);
    } else {
        engine::Log::Error(text);
    }
}

} // namespace

UIMgr::UIMgr(engine::AssetLoader& loader) : assets(loader) {
    engine::Scene* scene = engine::Scene::Current();
    engine::GameObject* root = scene ? scene->Find("Canvas") : nullptr;
    if (!root) {
        LogUIError("UIRoot not found");
        return;
    }
    CanvasTrans = dynamic_cast<engine::RectTransform*>(&root->transform());
    Canvas = root->GetComponent<engine::Canvas>();
    UICamera = engine::Camera::Main();

    int width = engine::Screen::Width();
    int height = engine::Screen::Height();
    // A 2400 by 1080 screen gives 2.22, above 1.78, and is matched to its height; 1920 by 1080 is
    // not above the limit and keeps the scaler's setting. The height test comes first to keep the
    // division from zero.
    if (height > 0 && static_cast<float>(width) / static_cast<float>(height) > 16.0f / 9.0f) {
        if (auto* scaler = root->GetComponent<engine::CanvasScaler>()) {
            scaler->SetMatchWidthOrHeight(1.0f);
        }
    }
    InitUIType();
}

UIMgr::~UIMgr() {
    // Loads still in flight find the manager gone and drop their templates.
    m_alive.reset();
    // Only loads still in flight have a handle here; a finished load has already taken its own out
    // of the table.
    for (auto& [path, handle] : m_loadHandles) {
        assets.Unload(handle);
    }
}

void UIMgr::InitUIType() {
    if (!CanvasTrans) {
        LogUIError("UIRoot has no RectTransform");
        return;
    }
    engine::Transform* main = CanvasTrans->Find("Main");
    if (!main) {
        LogUIError("UIRoot has no child \"Main\"");
        return;
    }
    // The z position falls by 100 per type in the order of kAllUITypes: 200, 100, 0 and so on.
    float depth = 200;
    for (::OrvelBasic::UI::UIType type : kAllUITypes) {
        engine::RectTransform& layer =
            engine::RectTransform::CreateUIChild(*main, std::string(UITypeName(type)));
        layer.gameObject().SetLayer(kUILayer);
        m_UIParentCache[type] = &layer;
        layer.SetAnchors({0, 0}, {1, 1});
        layer.SetPivot({0.5f, 0.5f});
        layer.SetSizeDelta({0, 0});
        layer.SetLocalScale({1, 1, 1});
        layer.SetAnchoredPosition3D({0, 0, depth});
        // Types from SceneUI upwards get their own canvas, sorted by the enum value except for
        // SceneUI, which sorts at 0; lower types stay on the root's canvas.
        if (static_cast<std::int32_t>(type) >= static_cast<std::int32_t>(::OrvelBasic::UI::UIType::SceneUI)) {
            auto* canvas = layer.gameObject().AddComponent<engine::Canvas>();
            canvas->SetOverrideSorting(true);
            canvas->SetSortingOrder(type == ::OrvelBasic::UI::UIType::SceneUI ? 0 : static_cast<int>(type));
            layer.gameObject().AddComponent<engine::GraphicRaycaster>();
        }
        depth -= 100;
    }
}

engine::GameObject* UIMgr::CreateUIByPath(std::string_view uiPath, bool onlyOne) {
    engine::GameObject* ui = nullptr;
    if (__JudgeCacheAndShow(uiPath, onlyOne, ui)) {
        return ui;
    }
    std::shared_ptr<engine::AssetHandle> handle = assets.Load<engine::Template>(uiPath);
    return InstantiateScreen(handle, uiPath);
}

void UIMgr::CreateUIByPathAsync(std::string_view uiPath, std::function<void(engine::GameObject*)> act,
                                bool onlyOne) {
    CreateUIByPathAsyncEx(uiPath, std::move(act), onlyOne);
}

void UIMgr::CreateUIByPathAsyncEx(std::string_view uiPath, std::function<void(engine::GameObject*)> act,
                                  bool onlyOne) {
    engine::GameObject* ui = nullptr;
    if (__JudgeCacheAndShow(uiPath, onlyOne, ui)) {
        if (act) {
            act(ui);
        }
        return;
    }
    std::string path(uiPath);
    // Queued before the in-flight test, so a request that joins a running load still gets its
    // callback. The completion applies the onlyOne of the request that started the load.
    __AddloadAction(path, std::move(act));
    if (auto it = __loadStateDic.find(path); it != __loadStateDic.end() && it->second) {
        return;
    }
    __loadStateDic[path] = true;
    std::weak_ptr<char> alive = m_alive;
    m_loadHandles[path] =
        assets.LoadAsync<engine::Template>(path, [this, alive, path, onlyOne](engine::AssetHandle&) {
            // Must come before any use of a member: the captured `this` may be gone, and only the
            // weak token can tell.
            if (alive.expired()) {
                return;
            }
            // Takes the handle out of the table, so the destructor no longer unloads it;
            // InstantiateScreen or the Unload below settles it instead.
            auto node = m_loadHandles.extract(path);
            std::shared_ptr<engine::AssetHandle> handle = node.empty() ? nullptr : std::move(node.mapped());
            __loadStateDic.erase(path);
            engine::GameObject* root = nullptr;
            // A synchronous open of the path may have come first: keep to one screen then.
            if (!onlyOne || !__JudgeCacheAndShow(path, true, root)) {
                root = InstantiateScreen(handle, path);
            } else {
                assets.Unload(handle);
            }
            // Taken out before it runs, and also when root is null: a callback that asks for the
            // same path queues into a fresh entry, and a failed load leaves no callbacks behind
            // for the next one.
            auto waiting = __loadActionDic.extract(path);
            if (root && !waiting.empty()) {
                waiting.mapped()(root);
            }
        });
}

UIBase* UIMgr::GetUIByPath(std::string_view uiPath) const {
    for (const auto& [guid, ref] : m_UIOpening) {
        UIBase* ui = ref.Get();
        // A root already marked for destruction can still be in the table; skipping it keeps
        // callers from being handed a dying screen.
        if (ui && !ui->gameObject().IsDestroying() && ui->UIPath == uiPath) {
            return ui;
        }
    }
    return nullptr;
}

void UIMgr::Close(std::int64_t uiGUID, bool force) {
    auto it = m_UIOpening.find(uiGUID);
    if (it == m_UIOpening.end()) {
        return;
    }
    // Copied because the erase below invalidates the iterator.
    engine::Ref<UIBase> ref = it->second;
    // Out of the table before OnClose: a handler that closes or reopens the screen then sees it
    // closed instead of recursing into it or being handed the dying screen.
    m_UIOpening.erase(it);
    UIBase* ui = ref.Get();
    if (!ui || ui->gameObject().IsDestroying()) {
        return;
    }
    ui->OnClose();
    // OnClose may itself have destroyed the screen, so both conditions are tested again before the
    // root is touched.
    if (!ref || ui->gameObject().IsDestroying()) {
        return;
    }
    if (ui->CloseType() == 0 || force) {
        engine::Destroy(&ui->gameObject());
    } else if (ui->CloseType() == 1) {
        ui->gameObject().SetActive(false);
        // Filed under the path it was opened from; __JudgeCacheAndShow takes from the back, so the
        // screen hidden last is reused first.
        m_UIClose[ui->UIPath].push_back(ref);
    }
}

void UIMgr::CloseAll(bool force) {
    // The identifiers are gathered first because Close erases from m_UIOpening and OnClose may
    // open or close other screens. One closed in the meantime is ignored by Close.
    std::vector<std::int64_t> ids;
    ids.reserve(m_UIOpening.size());
    for (const auto& [guid, ref] : m_UIOpening) {
        ids.push_back(guid);
    }
    for (std::int64_t guid : ids) {
        Close(guid, force);
    }
}

engine::RectTransform* UIMgr::GetUIParent(::OrvelBasic::UI::UIType type) const {
    auto it = m_UIParentCache.find(type);
    return it == m_UIParentCache.end() ? nullptr : it->second.Get();
}

std::int64_t UIMgr::GetNextGUID() {
    constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
    // From 2^63 - 3 the next identifier is 2^63 - 2, and the one after that is 0, so the addition
    // cannot overflow.
    m_nextGUID = m_nextGUID >= kLast - 1 ? 0 : m_nextGUID + 1;
    return m_nextGUID;
}

void UIMgr::SetUIParent(engine::RectTransform& uiRect, engine::Transform& parent, bool matchParent) {
    uiRect.SetParent(&parent, false);
    uiRect.SetLocalScale({1, 1, 1});
    if (matchParent) {
        uiRect.SetOffsetMin({0, 0});
        uiRect.SetOffsetMax({0, 0});
    }
    uiRect.SetAnchoredPosition3D({0, 0, 0});
    uiRect.ForceUpdateRectTransforms();
}

std::vector<UIBase*> UIMgr::OpenScreens() const {
    std::vector<UIBase*> out;
    for (const auto& [guid, ref] : m_UIOpening) {
        if (UIBase* ui = ref.Get(); ui && !ui->gameObject().IsDestroying()) {
            out.push_back(ui);
        }
    }
    return out;
}

std::size_t UIMgr::HiddenCount(std::string_view uiPath) const {
    auto it = m_UIClose.find(uiPath);
    return it == m_UIClose.end() ? 0 : it->second.size();
}

bool UIMgr::IsLoading(std::string_view uiPath) const {
    auto it = __loadStateDic.find(uiPath);
    return it != __loadStateDic.end() && it->second;
}

UIBase* UIMgr::ScreenOf(engine::GameObject* root) {
    return root ? root->GetComponent<UIBase>() : nullptr;
}

// Serves new and reused roots alike. A reused one passes a null asset, since its UIAssetHolder
// still has the handle from the first opening, and gets a new identifier, so its old one no longer
// closes it. On failure the handle is unloaded here and the caller destroys the root.
UIBase* UIMgr::HandleUI(engine::GameObject& obj, const std::shared_ptr<engine::AssetHandle>& asset) {
    UIBase* ui = obj.GetComponent<UIBase>();
    if (!ui) {
        // A root without a screen component gets a plain UIBase: it opens in WindowUI and is
        // destroyed on close.
        ui = obj.AddComponent<UIBase>();
    }
    engine::RectTransform* parent = GetUIParent(ui->UIType());
    auto* rect = dynamic_cast<engine::RectTransform*>(&obj.transform());
    if (!parent || !rect) {
        LogUIError(!parent ? "no layer root for the screen " + obj.name()
                           : "the screen " + obj.name() + " has no RectTransform");
        if (asset) {
            assets.Unload(asset);
        }
        return nullptr;
    }
    if (asset) {
        obj.AddComponent<UIAssetHolder>()->Hold(assets, m_alive, asset);
    }
    SetUIParent(*rect, *parent, true);
    ui->GUID = GetNextGUID();
    m_UIOpening[ui->GUID] = ui;
    ui->Init(this);
    return ui;
}

bool UIMgr::__JudgeCacheAndShow(std::string_view uiPath, bool onlyOne, engine::GameObject*& ui) {
    ui = nullptr;
    if (onlyOne) {
        if (UIBase* open = GetUIByPath(uiPath)) {
            open->gameObject().SetActive(true);
            ui = &open->gameObject();
            return true;
        }
    }
    // Hidden screens are reused even when onlyOne is false; that flag only governs sharing a
    // screen that is open.
    auto it = m_UIClose.find(uiPath);
    if (it == m_UIClose.end()) {
        return false;
    }
    auto& hidden = it->second;
    while (!hidden.empty()) {
        engine::Ref<UIBase> ref = hidden.back();
        hidden.pop_back();
        UIBase* screen = ref.Get();
        // A hidden screen destroyed by other means is simply forgotten.
        if (!screen || screen->gameObject().IsDestroying()) {
            continue;
        }
        // A hidden screen that cannot be registered again is destroyed, and the loop tries the
        // next one.
        if (!HandleUI(screen->gameObject(), nullptr)) {
            engine::Destroy(&screen->gameObject());
            continue;
        }
        screen->gameObject().SetActive(true);
        ui = &screen->gameObject();
        return true;
    }
    return false;
}

void UIMgr::__AddloadAction(const std::string& path, std::function<void(engine::GameObject*)> act) {
    if (!act) {
        return;
    }
    __loadActionDic[path] += Common::Delegate<engine::GameObject*>(std::move(act));
}

engine::GameObject* UIMgr::InstantiateScreen(const std::shared_ptr<engine::AssetHandle>& handle,
                                             std::string_view uiPath) {
    const engine::Template* tpl = handle ? handle->Asset().Get<engine::Template>() : nullptr;
    if (!tpl || !tpl->root()) {
        if (handle) {
            assets.Unload(handle);
        }
        return nullptr;
    }
    // Made under its layer root at once, so its components wake up inside the canvas.
    const UIBase* declared = tpl->root()->GetComponent<UIBase>();
    engine::RectTransform* parent =
        GetUIParent(declared ? declared->UIType() : ::OrvelBasic::UI::UIType::WindowUI);
    if (!parent) {
        LogUIError("no layer root for the screen " + std::string(uiPath));
        assets.Unload(handle);
        return nullptr;
    }
    engine::GameObject* obj = engine::Instantiate(*tpl->root(), parent);
    UIBase* ui = HandleUI(*obj, handle);
    if (!ui) {
        // HandleUI has already unloaded the handle, so only the object is left to remove.
        engine::Destroy(obj);
        return nullptr;
    }
    // GetUIByPath and the hidden table go by this path; a reused screen keeps it from its first
    // opening.
    ui->UIPath = std::string(uiPath);
    return obj;
}

} // namespace OrvelBasic::UI
