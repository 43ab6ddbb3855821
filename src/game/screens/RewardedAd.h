#pragma once

#include "game/ads/ADPlayHelper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The rewarded advertisement every offering screen runs (the hall's gift skip, the endless
/// continue, the key and teaching-video prompts, the level and racing screens): rule 0 and, as a
/// second advertisement when the count of rewards paid since launch is odd at the check, rule 1.
/// The owning screen calls Enable when it opens and Disable when it is destroyed; a destroyed
/// offer hears nothing more from the ad center. Enable may be called from inside the ad center's
/// or the helper's own callbacks, and the offer may outlive the ad center.
class RewardedAd {
public:
    RewardedAd() = default;
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    /// A new ADPlayHelper for rules [0, 1] of GameMain's ad center with the three callbacks
    /// hooked, isLoad = false, then its Load. Without a game controller or ad center it logs and
    /// stays disabled. A replaced helper still in a play sequence is kept listening until the
    /// sequence ends (its follow-up advertisement still plays), or until Disable.
    void Enable();
    /// Releases the helper (and any replaced one still playing), unhooks its callbacks and clears it.
    void Disable();
    /// The player asked for the advertisement: plays it when loaded (GameMain::CurrADType =
    /// Award), else the tip toast's default text and a new load.
    void Look();

    /// Load result of rule 0: isLoad = no error.
    void OnLoadBack(const std::optional<std::string>& result);
    /// End of a play sequence. Success while CurrADType is Award: AwardADNum + 1, CurrADType =
    /// None, "ab_rewardtwo_if" when isCha, then OnReward. An error: isLoad = false, a new load,
    /// CurrADType = None, then OnFailed.
    void OnPlayBack(const std::optional<std::string>& result);
    /// Whether rule 1 follows: isCha = AwardADNum is odd.
    bool OnRewardCheck(std::int32_t id);

    std::function<void()> OnReward; ///< the screen's payout
    std::function<void()> OnFailed; ///< extra steps of a failed play (may be empty)

    bool isLoad = false; ///< rule 0 is loaded
    bool isCha = false;  ///< the last check asked for the second advertisement
    std::unique_ptr<OrvelBasic::AD::ADPlayHelper> aDPlayHelper;

private:
    /// The end of a play: `current` is false for a replaced helper, whose failure leaves the
    /// current helper's load alone.
    void EndOfPlay(const std::optional<std::string>& result, bool current);
    static void Unhook(OrvelBasic::AD::ADPlayHelper& helper);

    /// Replaced helpers whose play sequence was still running.
    std::vector<std::unique_ptr<OrvelBasic::AD::ADPlayHelper>> m_replaced;
};
