#pragma once

#include "game/ads/ADBase.h"
#include "game/ads/mintegral/MintegralEvents.h"

#include <memory>

namespace OrvelBasic::AD {

/// An interstitial unit of the Mintegral network: requests and shows a still full-screen ad through the SDK;
/// every close is a success.
class ADInterstitial_Mintegral : public ADInterstitial {
public:
    /// Clears the entry's used mark and unsubscribes from the SDK.
    void __OnUnLoad() override;

protected:
    /// Subscribes to the SDK's events of this kind.
    void __OnLoadBefore() override;
    /// Requests an ad for the unit id.
    void __LoadInner() override;
    /// Shows it.
    void __PlayInner() override;

private:
    std::unique_ptr<MintegralFullScreenEvents> m_events;
};

} // namespace OrvelBasic::AD
