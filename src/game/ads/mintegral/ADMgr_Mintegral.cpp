/*
 * Brings the Mintegral network up and down for the ad system. OnInit loads the unit configuration,
 * starts the SDK with its credentials and then announces the configured units by kind; a failure
 * at either of the first two steps is logged and ends the start there. Clear walks the same
 * configuration lists to withdraw the units again. RegisterMintegralClasses is separate from any
 * instance: it gives the class registry the factories for the manager and its units.
 */
#include "game/ads/mintegral/ADMgr_Mintegral.h"

#include "game/ads/ADClassRegistry.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/ADInterstitialVideo_Mintegral.h"
#include "game/ads/mintegral/ADInterstitial_Mintegral.h"
#include "game/ads/mintegral/ADNative_Mintegral.h"
#include "game/ads/mintegral/ADRewardedVideo_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/ads/mintegral/MintegralConfig.h"
#include "game/ads/view/AdViewComponents.h"
#include "game/ads/view/FullScreenAdView.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace OrvelBasic::AD {

ADMgr_Mintegral::~ADMgr_Mintegral() {
    // A base destructor can no longer reach this class's Clear, so the units are unregistered
    // here, while adconfig still exists.
    Clear();
}

MintegralConfig* ADMgr_Mintegral::Config() const {
    // The cast gives null both when no configuration is held and when it is of another network's
    // type, so one null check covers both cases.
    return dynamic_cast<MintegralConfig*>(adconfig.get());
}

void ADMgr_Mintegral::OnInit() {
    ADMgr::OnInit();
    // SDK events are handed to the thread that first asks for the context: make sure it is this one.
    MSynchronizationContext::Instance();
    std::string error;
    adconfig = MintegralConfig::Load(MintegralConfig::kAssetName, error);
    MintegralConfig* cfg = Config();
    if (!cfg) {
        engine::Log::Error("Mintegral: no unit configuration: " + error);
        return;
    }
    const auto [appId, appKey] = MintegralBridge::Credentials(cfg->AppID, cfg->AppKey);
    // The SDK has to accept the id and key before any unit is announced; on refusal InitAllAds and
    // the ad view are skipped.
    if (!MintegralBridge::SDK().Initialize(appId, appKey)) {
        engine::Log::Error("Mintegral: the SDK refused the application id and key");
        return;
    }
    InitAllAds();
    // The stand-in SDK's full-screen ads are drawn by the game, over every screen.
    if (engine::Scene* scene = engine::Scene::Current()) {
        FullScreenAdView::Ensure(*scene);
    }
}

// Expects a loaded configuration: cfg is used unchecked, and OnInit calls this only after its own
// null check. Kinds with an empty list are not announced at all.
void ADMgr_Mintegral::InitAllAds() {
    MintegralConfig* cfg = Config();
    auto& sdk = MintegralBridge::SDK();
    // The parameter is generic because the lists hold different entry types; it needs only
    // adUnitId. Two entries with ids "a" and "b" give {"a", "b"}, in list order and with
    // duplicates kept.
    auto ids = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto& e : list) {
            out.push_back(e.adUnitId);
        }
        return out;
    };
    if (!cfg->RewardedVideoInfo.empty()) {
        sdk.PreRegister(halvex::sdk::AdKind::RewardedVideo, ids(cfg->RewardedVideoInfo));
    }
    if (!cfg->InterstitialVideoInfo.empty()) {
        sdk.PreRegister(halvex::sdk::AdKind::InterstitialVideo, ids(cfg->InterstitialVideoInfo));
    }
    if (!cfg->InterstitialInfo.empty()) {
        sdk.PreRegister(halvex::sdk::AdKind::Interstitial, ids(cfg->InterstitialInfo));
    }
    if (!cfg->NativeInfo.empty()) {
        // Native units need a full definition each instead of a bare id, so they go through their
        // own call. The entry's fbId travels along as the partner placement.
        std::vector<halvex::sdk::NativeUnitDef> defs;
        for (const auto& e : cfg->NativeInfo) {
            halvex::sdk::NativeUnitDef def;
            def.unitId = e.adUnitId;
            def.partnerPlacementId = e.fbId;
            def.autoCacheImages = false;
            def.category = 0;
            def.templates = {halvex::sdk::NativeTemplate{halvex::sdk::NativeTemplate::kBigImage, 3}};
            defs.push_back(std::move(def));
        }
        sdk.PreRegisterNative(defs);
    }
}

void ADMgr_Mintegral::Clear() {
    // The base class clears first; the unit ids are withdrawn from the SDK only after that.
    ADMgr::Clear();
    MintegralConfig* cfg = Config();
    // Clear may run when OnInit found no configuration or when there is no SDK; there is then
    // nothing to withdraw, and SDK() is not called.
    if (!cfg || !MintegralBridge::HasSDK()) {
        return;
    }
    auto& sdk = MintegralBridge::SDK();
    auto drop = [&sdk](halvex::sdk::AdKind kind, const auto& list) {
        // An empty list makes no calls, so the kinds need no emptiness checks here.
        for (const auto& e : list) {
            sdk.UnregisterUnit(kind, e.adUnitId);
        }
    };
    drop(halvex::sdk::AdKind::RewardedVideo, cfg->RewardedVideoInfo);
    drop(halvex::sdk::AdKind::InterstitialVideo, cfg->InterstitialVideoInfo);
    drop(halvex::sdk::AdKind::Interstitial, cfg->InterstitialInfo);
    drop(halvex::sdk::AdKind::Native, cfg->NativeInfo);
}

void RegisterMintegralClasses() {
    // The strings are lookup keys and do not follow a renamed class by themselves. Each factory
    // call makes a new object owned by the caller.
    ADClassRegistry::RegisterMgr("OrvelBasic.AD.ADMgr_Mintegral",
                                 [] { return std::make_unique<ADMgr_Mintegral>(); });
    ADClassRegistry::RegisterUnit("OrvelBasic.AD.ADRewardedVideo_Mintegral",
                                  [] { return std::make_unique<ADRewardedVideo_Mintegral>(); });
    ADClassRegistry::RegisterUnit("OrvelBasic.AD.ADInterstitialVideo_Mintegral",
                                  [] { return std::make_unique<ADInterstitialVideo_Mintegral>(); });
    ADClassRegistry::RegisterUnit("OrvelBasic.AD.ADInterstitial_Mintegral",
                                  [] { return std::make_unique<ADInterstitial_Mintegral>(); });
    ADClassRegistry::RegisterUnit("OrvelBasic.AD.ADNative_Mintegral",
                                  [] { return std::make_unique<ADNative_Mintegral>(); });
    RegisterAdViewComponents();
}

} // namespace OrvelBasic::AD
