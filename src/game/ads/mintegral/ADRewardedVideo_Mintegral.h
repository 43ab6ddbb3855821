#pragma once

#include "game/ads/ADBase.h"
#include "game/ads/mintegral/MintegralEvents.h"

#include <memory>
#include <string>

namespace OrvelBasic::AD {

/// A rewarded video unit of the Mintegral network: requests and shows through the SDK and
/// earns the reward when the SDK's close says the video was watched to its end.
class ADRewardedVideo_Mintegral : public ADRewardedVideo {
public:
    /// Clears the entry's used mark and unsubscribes from the SDK.
    void __OnUnLoad() override;

    std::string rewardId; ///< the entry's awardId, passed when showing
    std::string userId;   ///< the machine id, passed when showing

protected:
    /// Takes the reward id and the machine id, then subscribes to the SDK's rewarded-video events.
    void __OnLoadBefore() override;
    /// Requests a rewarded video for the unit id.
    void __LoadInner() override;
    /// Shows it with the reward id and user id.
    void __PlayInner() override;

private:
    std::unique_ptr<MintegralFullScreenEvents> m_events;
};

} // namespace OrvelBasic::AD
