/*
 * Wires a local server, the SDK bridge and an ad center into an app's scene and offers a few calls
 * to load, play, close and inspect ads. Setup must succeed before the other calls, as they use the
 * state it builds. Load and Play only pass a rule to the center; its answers arrive through
 * callbacks that append to two lists, while a frame hook keeps the center updated. What is on
 * screen is read back by finding the ad view in the scene.
 */
#include "AdScenario.h"

#include "game/ads/ADBase.h"
#include "game/ads/ADCenter.h"
#include "game/ads/ADMgr.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/ads/view/FullScreenAdView.h"
#include "game/data/GameConst.h"
#include "server/GameServer.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UIDriver.h"

namespace halvex_test {

using namespace OrvelBasic::AD;

// Held by a shared pointer so that the callbacks and the frame hook can keep weak ones: the hook
// stays in the app's loop after the scenario is gone, and then finds nothing to lock.
struct AdScenario::State {
    engine::Scene* scene = nullptr;
    std::unique_ptr<halvex::server::GameServer> server;
    std::unique_ptr<ADCenter> center;
    std::vector<Answer> loads, plays;
};

namespace {

// A plain screen of the game under the ad, on the top screen layer (600), so the picture shows
// that the ad covers everything.
void BuildGameScreen(engine::Scene& scene) {
    auto root = engine::RectTransform::CreateUIObject("Canvas");
    root->AddComponent<engine::Canvas>()->SetSortingOrder(600);
    root->AddComponent<engine::CanvasScaler>();
    root->AddComponent<engine::GraphicRaycaster>();
    auto& back = engine::RectTransform::CreateUIChild(root->transform(), "UI_Hall");
    back.SetAnchors({0, 0}, {1, 1});
    back.SetSizeDelta({0, 0});
    back.gameObject().AddComponent<engine::Image>()->SetColor({0.18f, 0.55f, 0.34f, 1});
    auto& title = engine::RectTransform::CreateUIChild(back, "txt_Title");
    title.SetSizeDelta({900, 200});
    auto* text = title.gameObject().AddComponent<engine::Text>();
    text->SetText("HALVEX");
    text->SetFontSize(120);
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    scene.Adopt(std::move(root));
}

} // namespace

bool AdScenario::Setup(engine::App& app, const Options& options, std::string& error) {
    m_state = std::make_shared<State>();
    m_state->scene = &app.scene();
    engine::RegisterUIComponents();
    RegisterMintegralClasses();

    halvex::server::ServerConfig config;
    config.staticMounts = {{"/static/ads/", (engine::Assets::Root() / "ads").string()}};
    m_state->server = halvex::server::GameServer::Start(config, error);
    if (!m_state->server) {
        return false;
    }
    // The address is read from the running server, so this must follow Start.
    GameConst::ConfigHost = m_state->server->BaseUrl();
    halvex::sdk::NetworkSettings settings = MintegralBridge::DefaultSettings();
    settings.latencyMs = 30;
    settings.seed = options.seed;
    settings.videoSeconds = options.videoSeconds;
    MintegralBridge::Reset(settings);

    BuildGameScreen(app.scene());
    m_state->center = std::make_unique<ADCenter>();
    // The center holds these callbacks and State owns the center, so capturing a shared pointer
    // would form a cycle and neither would be freed.
    std::weak_ptr<State> weak = m_state;
    m_state->center->OnLoadResult +=
        ADCenter::ResultEvent([weak](std::int32_t rule, const std::optional<std::string>& e) {
            if (auto s = weak.lock()) {
                s->loads.push_back({rule, e});
            }
        });
    m_state->center->OnResult +=
        ADCenter::ResultEvent([weak](std::int32_t rule, const std::optional<std::string>& e) {
            if (auto s = weak.lock()) {
                s->plays.push_back({rule, e});
            }
        });
    // Once per frame before the screens update, as the game controller pumps the center.
    app.loop().AddInputHook([weak] {
        if (auto s = weak.lock(); s && s->center) {
            s->center->OnUpdate();
        }
    });
    return true;
}

AdScenario::~AdScenario() {
    if (!m_state) {
        return;
    }
    // The center goes first, while the SDK and the server are still up. If the server never
    // started, center and server are both null and only the SDK shutdown is called.
    m_state->center.reset();
    MintegralBridge::Shutdown();
    if (m_state->server) {
        m_state->server->Stop();
    }
}

void AdScenario::Load(std::int32_t rule) {
    m_state->center->Load(rule);
}

void AdScenario::Play(std::int32_t rule) {
    m_state->center->Play(rule);
}

bool AdScenario::ShowNative() {
    m_state->center->InitLocalConfig();
    auto it = m_state->center->admgrDic.find(static_cast<std::int32_t>(ADMgrType::Mintegral));
    if (it == m_state->center->admgrDic.end() || !it->second.mgr) {
        return false;
    }
    ADMgr& mgr = *it->second.mgr;
    ADBase* unit = nullptr;
    for (auto& u : mgr.adItems) {
        if (u->GetADType() == ADType::Native) {
            unit = u.get();
        }
    }
    if (!unit) {
        unit = mgr.CreatAD(ADType::Native, "");
    }
    // This test comes before Play, so a running unit is not started again. The call that starts
    // the unit still returns false; true comes from a later call that finds it playing.
    if (unit && unit->IsPlaying()) {
        return true;
    }
    if (unit && unit->CanPlay()) {
        unit->Play();
    }
    return false;
}

bool AdScenario::PressClose() {
    return engine::UIDriver(*m_state->scene).Press("btn_Close");
}

bool AdScenario::AdShowing() const {
    auto* view = m_state->scene->FindObjectOfType<FullScreenAdView>();
    return view && view->Showing();
}

bool AdScenario::AdShownWithPictures() const {
    auto* view = m_state->scene->FindObjectOfType<FullScreenAdView>();
    if (!view || !view->Showing()) {
        return false;
    }
    // Both pictures are required: a missing node, a missing or disabled Image, or an Image without
    // a sprite gives false.
    for (const char* path : {"Panel/Video/Cover", "Panel/Card/IconBack/Icon"}) {
        engine::Transform* t = view->transform().Find(path);
        auto* image = t ? t->gameObject().GetComponent<engine::Image>() : nullptr;
        if (!image || !image->enabled() || !image->sprite()) {
            return false;
        }
    }
    return true;
}

// The text is read whether or not the view is showing; without a view the result is empty.
std::string AdScenario::Countdown() const {
    auto* view = m_state->scene->FindObjectOfType<FullScreenAdView>();
    return view ? view->CountdownText() : std::string();
}

// Refers to the live list, which grows as frames run. Keep an index across frames rather than an
// iterator, since an append may move the elements.
const std::vector<AdScenario::Answer>& AdScenario::LoadAnswers() const {
    return m_state->loads;
}

const std::vector<AdScenario::Answer>& AdScenario::PlayAnswers() const {
    return m_state->plays;
}

} // namespace halvex_test
