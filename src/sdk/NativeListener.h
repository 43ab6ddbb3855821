#pragma once

#include "sdk/AdTypes.h"

#include <string>
#include <vector>

namespace halvex::sdk {

/// Receiver of native events; called on the network's worker thread.
class NativeListener {
public:
    virtual ~NativeListener() = default;
    /// A request was filled with these campaigns (never empty).
    virtual void OnLoaded(const std::string& unitId, const std::vector<NativeCampaign>& campaigns) {
        (void)unitId, (void)campaigns;
    }
    /// A request failed (e.g. "no fill").
    virtual void OnLoadFailed(const std::string& unitId, const std::string& error) {
        (void)unitId, (void)error;
    }
    /// A campaign's view was registered, i.e. the campaign is visible.
    virtual void OnImpression(const std::string& unitId) { (void)unitId; }
    /// The player pressed the campaign.
    virtual void OnClicked(const std::string& unitId) { (void)unitId; }
};

} // namespace halvex::sdk
