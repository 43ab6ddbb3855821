/*
 * Holds the process's single SDK network and the credentials that override the configuration's.
 * The network is made lazily by SDK() or explicitly by Reset, and Shutdown drops it. The
 * credentials live beside it, not in it, so they survive both Reset and Shutdown.
 */
#include "game/ads/mintegral/MintegralBridge.h"

#include "game/data/GameConst.h"

#include "engine/core/Log.h"
#include "engine/platform/AppSettings.h"

namespace OrvelBasic::AD {

namespace {

struct BridgeState {
    std::unique_ptr<halvex::sdk::AdNetwork> network;
    std::string appId;
    std::string appKey;
};

// The local static is built on the first call, so it does not depend on the initialisation order
// of other globals.
BridgeState& State() {
    static BridgeState state;
    return state;
}

} // namespace

halvex::sdk::AdNetwork& MintegralBridge::SDK() {
    auto& s = State();
    if (!s.network) {
        s.network = std::make_unique<halvex::sdk::AdNetwork>(DefaultSettings());
    }
    return *s.network;
}

bool MintegralBridge::HasSDK() {
    return State().network != nullptr;
}

halvex::sdk::AdNetwork& MintegralBridge::Reset(halvex::sdk::NetworkSettings settings) {
    Shutdown();
    State().network = std::make_unique<halvex::sdk::AdNetwork>(std::move(settings));
    return *State().network;
}

void MintegralBridge::Shutdown() {
    auto& s = State();
    if (s.network) {
        s.network->Shutdown();
        s.network.reset();
    }
}

halvex::sdk::NetworkSettings MintegralBridge::DefaultSettings() {
    halvex::sdk::NetworkSettings settings;
    // A ConfigHost of "H" gives the base "H/static/"; an empty one leaves the default of
    // NetworkSettings in place.
    if (!GameConst::ConfigHost.empty()) {
        settings.campaignBaseUrl = GameConst::ConfigHost + std::string(kStaticPath);
    }
    settings.log = [](const std::string& text) { engine::Log::Warning("Mintegral: " + text); };
    return settings;
}

void MintegralBridge::ApplySettings(const engine::AppSettings& settings) {
    SetCredentials(settings.Get("ad-app-id"), settings.Get("ad-app-key"));
}

void MintegralBridge::SetCredentials(std::string appId, std::string appKey) {
    State().appId = std::move(appId);
    State().appKey = std::move(appKey);
}

std::pair<std::string, std::string> MintegralBridge::Credentials(const std::string& configId,
                                                                 const std::string& configKey) {
    const auto& s = State();
    // Id and key fall back separately: a set id "a" with an empty key, against a configured "b"
    // and "k", gives "a" and "k".
    return {s.appId.empty() ? configId : s.appId, s.appKey.empty() ? configKey : s.appKey};
}

} // namespace OrvelBasic::AD
