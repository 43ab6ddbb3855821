/*
 * Takes one native unit from its configuration entry to the screen and back. __OnLoadBefore
 * prepares the window, the pre-request and the event receiver; __LoadInner only asks for a fill,
 * whose result arrives later in OnCampaigns. __PlayInner puts the held campaign into the window
 * and registers its view, and OnClose and __OnUnLoad undo that. These steps share the window, the
 * held campaign and the index of the registered view.
 */
#include "game/ads/mintegral/ADNative_Mintegral.h"

#include "game/ads/mintegral/MintegralBridge.h"
#include "game/ads/mintegral/MintegralConfig.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace OrvelBasic::AD {

void ADNative_Mintegral::__OnLoadBefore() {
    // A null entry, or one of another kind, makes the cast yield null and fbId keeps its value.
    if (auto* entry = dynamic_cast<MintegralConfig::Native*>(m_cfg)) {
        fbId = entry->fbId;
    }
    if (engine::Scene* scene = engine::Scene::Current()) {
        std::string error;
        auto tpl = engine::Assets::TryLoad<engine::Template>(MintegralNativeWindow::kTemplate, error);
        if (!tpl) {
            engine::Log::Error("native ad " + Id() + ": no window: " + error);
        } else {
            auto copy = engine::Scene::CloneDetached(*tpl->root());
            // Switched off while still detached, so the copy does not enter the scene active;
            // __PlayInner turns it on.
            copy->SetActive(false);
            engine::GameObject* root = scene->Adopt(std::move(copy));
            window = root->GetComponent<MintegralNativeWindow>();
            if (window) {
                window->unitId = Id();
            } else {
                engine::Log::Error("native ad " + Id() +
                                   ": the window template has no MintegralNativeWindow");
                engine::Destroy(root);
            }
        }
    }
    MintegralBridge::SDK().PreRequestNative(Id(), fbId,
                                            std::string(halvex::sdk::AdNetwork::kDefaultCategory));
    m_events = std::make_unique<MintegralNativeEvents>(
        *this, Id(), [](ADBase& u, const std::vector<halvex::sdk::NativeCampaign>& campaigns) {
            static_cast<ADNative_Mintegral&>(u).OnCampaigns(campaigns);
        });
    m_events->Subscribe();
}

void ADNative_Mintegral::__LoadInner() {
    MintegralBridge::SDK().Request(halvex::sdk::AdKind::Native, Id());
}

void ADNative_Mintegral::OnCampaigns(const std::vector<halvex::sdk::NativeCampaign>& campaigns) {
    if (campaigns.empty()) {
        OnLoadOver("no file");
        return;
    }
    campaign = campaigns.front();
    OnLoadOver({});
}

void ADNative_Mintegral::UnregisterView() {
    // HasSDK is asked first because SDK() would otherwise make a new network just to unregister a
    // view.
    if (m_viewIndex && MintegralBridge::HasSDK()) {
        MintegralBridge::SDK().UnregisterNativeView(Id(), *m_viewIndex);
    }
    m_viewIndex.reset();
}

void ADNative_Mintegral::__PlayInner() {
    // The view registered is the one on screen: after a refresh that is the previous campaign,
    // not the one just loaded.
    UnregisterView();
    if (MintegralNativeWindow* w = window.Get()) {
        auto* parent = static_cast<engine::Transform*>(windowParent);
        engine::Transform& t = w->transform();
        t.SetParent(parent, false);
        t.SetLocalScale({1, 1, 1});
        t.SetLocalPosition({0, 0, 0});
        w->gameObject().SetActive(true);
        if (campaign) {
            w->SetData(*campaign);
        }
    }
    if (campaign) {
        MintegralBridge::SDK().RegisterNativeView(Id(), 0, 0, 1, 1, campaign->index);
        // The index is kept apart from campaign, which the next fill overwrites while this view is
        // still registered.
        m_viewIndex = campaign->index;
    }
    OnShow();
}

void ADNative_Mintegral::OnClose() {
    ADNative::OnClose();
    UnregisterView();
    if (MintegralNativeWindow* w = window.Get()) {
        // The window is kept, only unparented and switched off, so the next __PlayInner can use it
        // again.
        w->transform().SetParent(nullptr, false);
        w->gameObject().SetActive(false);
    }
}

void ADNative_Mintegral::__OnUnLoad() {
    ADNative::__OnUnLoad();
    // The receiver goes before the window, so a fill still queued cannot reach a unit being taken
    // down.
    m_events.reset();
    UnregisterView();
    if (MintegralNativeWindow* w = window.Get()) {
        engine::Destroy(&w->gameObject());
    }
    window.Reset();
}

} // namespace OrvelBasic::AD
