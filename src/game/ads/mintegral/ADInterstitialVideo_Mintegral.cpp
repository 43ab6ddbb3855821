/*
 * Passes the load and show of one interstitial video unit to the Mintegral SDK, whose events come
 * back through m_events.
 */
#include "game/ads/mintegral/ADInterstitialVideo_Mintegral.h"

#include "game/ads/mintegral/MintegralBridge.h"

namespace OrvelBasic::AD {

void ADInterstitialVideo_Mintegral::__OnLoadBefore() {
    // The handler ignores its flag, so a close leads to OnClose whatever the flag says.
    m_events = std::make_unique<MintegralFullScreenEvents>(*this, Id(), [](ADBase& u, bool) { u.OnClose(); });
    m_events->Subscribe(halvex::sdk::AdKind::InterstitialVideo);
}

// The outcome arrives as an event, so __OnLoadBefore has to run first.
void ADInterstitialVideo_Mintegral::__LoadInner() {
    MintegralBridge::SDK().Request(halvex::sdk::AdKind::InterstitialVideo, Id());
}

void ADInterstitialVideo_Mintegral::__PlayInner() {
    MintegralBridge::SDK().Show(halvex::sdk::AdKind::InterstitialVideo, Id());
}

void ADInterstitialVideo_Mintegral::__OnUnLoad() {
    ADInterstitialVideo::__OnUnLoad();
    m_events.reset();
}

} // namespace OrvelBasic::AD
