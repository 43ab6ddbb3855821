/*
 * Passes the load and show of one still interstitial unit to the Mintegral SDK and listens for the
 * outcome through m_events.
 */
#include "game/ads/mintegral/ADInterstitial_Mintegral.h"

#include "game/ads/mintegral/MintegralBridge.h"

namespace OrvelBasic::AD {

void ADInterstitial_Mintegral::__OnLoadBefore() {
    // The close flag is unused here: a closed ad goes to OnClose either way.
    m_events = std::make_unique<MintegralFullScreenEvents>(*this, Id(), [](ADBase& u, bool) { u.OnClose(); });
    m_events->Subscribe(halvex::sdk::AdKind::Interstitial);
}

// Without the subscription made in __OnLoadBefore the answer would not reach this unit.
void ADInterstitial_Mintegral::__LoadInner() {
    MintegralBridge::SDK().Request(halvex::sdk::AdKind::Interstitial, Id());
}

void ADInterstitial_Mintegral::__PlayInner() {
    MintegralBridge::SDK().Show(halvex::sdk::AdKind::Interstitial, Id());
}

void ADInterstitial_Mintegral::__OnUnLoad() {
    ADInterstitial::__OnUnLoad();
    m_events.reset();
}

} // namespace OrvelBasic::AD
