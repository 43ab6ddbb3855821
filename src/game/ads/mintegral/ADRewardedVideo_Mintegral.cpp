/*
 * Requests and shows one rewarded video unit through the SDK. The receiver made in __OnLoadBefore
 * brings the outcome back to the main thread, where the close event decides whether the reward
 * counts as earned.
 */
#include "game/ads/mintegral/ADRewardedVideo_Mintegral.h"

#include "game/ads/mintegral/MintegralBridge.h"
#include "game/ads/mintegral/MintegralConfig.h"
#include "game/data/CommonTool.h"

namespace OrvelBasic::AD {

void ADRewardedVideo_Mintegral::__OnLoadBefore() {
    if (auto* entry = dynamic_cast<MintegralConfig::RewardedVideo*>(m_cfg)) {
        rewardId = entry->awardId;
    }
    userId = Common::CommonTool::GetMachineID();
    m_events = std::make_unique<MintegralFullScreenEvents>(*this, Id(), [](ADBase& u, bool converted) {
        auto& self = static_cast<ADRewardedVideo_Mintegral&>(u);
        // Set before OnClose, so the closing code finds this showing's outcome and not an earlier
        // one's.
        self._complete = converted;
        self.OnClose();
    });
    m_events->Subscribe(halvex::sdk::AdKind::RewardedVideo);
}

void ADRewardedVideo_Mintegral::__LoadInner() {
    MintegralBridge::SDK().Request(halvex::sdk::AdKind::RewardedVideo, Id());
}

void ADRewardedVideo_Mintegral::__PlayInner() {
    MintegralBridge::SDK().Show(halvex::sdk::AdKind::RewardedVideo, Id(), rewardId, userId);
}

void ADRewardedVideo_Mintegral::__OnUnLoad() {
    ADRewardedVideo::__OnUnLoad();
    // Destroying the receiver also detaches it, so a close still queued is dropped.
    m_events.reset();
}

} // namespace OrvelBasic::AD
