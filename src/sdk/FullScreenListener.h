#pragma once

#include "sdk/AdTypes.h"

#include <string>

namespace halvex::sdk {

/// Receiver of one full-screen kind's events; called on the network's worker thread.
class FullScreenListener {
public:
    virtual ~FullScreenListener() = default;
    /// A request was filled; the unit can be shown.
    virtual void OnLoaded(const std::string& unitId) { (void)unitId; }
    /// A request failed (e.g. "no fill").
    virtual void OnLoadFailed(const std::string& unitId, const std::string& error) {
        (void)unitId, (void)error;
    }
    /// The ad is on screen.
    virtual void OnShown(const std::string& unitId) { (void)unitId; }
    /// The ad could not be shown (not loaded, used up, another ad on screen, forced failure).
    virtual void OnShowFailed(const std::string& unitId, const std::string& error) {
        (void)unitId, (void)error;
    }
    /// The ad was closed; `converted` is true only when a video was watched to the end.
    virtual void OnClosed(const std::string& unitId, bool converted) { (void)unitId, (void)converted; }
    /// The player pressed the call to action.
    virtual void OnClicked(const std::string& unitId) { (void)unitId; }
};

} // namespace halvex::sdk
