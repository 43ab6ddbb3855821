#pragma once

#include "game/ads/ADMgr.h"

namespace OrvelBasic::AD {

class MintegralConfig;

/// The manager of the Mintegral network: reads the unit configuration "MintegralConfig_Android",
/// initialises the SDK with the application's id and key (the settings' where set, else the
/// configuration's) and pre-registers every configured unit. Found by the class name
/// "OrvelBasic.AD.ADMgr_Mintegral" once RegisterMintegralClasses has run.
class ADMgr_Mintegral : public ADMgr {
public:
    /// Discards the units (unsubscribing them).
    ~ADMgr_Mintegral() override;

    /// Discards every unit and unregisters the configured units from the SDK, which drops their
    /// pending events and takes their ad off the screen.
    void Clear() override;

    /// The configuration as a MintegralConfig, or null.
    MintegralConfig* Config() const;

protected:
    /// Base set-up, the configuration, then the SDK's initialisation and InitAllAds.
    void OnInit() override;

private:
    /// Pre-registers the configured units, kind by kind (rewarded video, interstitial video,
    /// interstitial, native), one call per non-empty list.
    void InitAllAds();
};

/// Registers the network's manager and unit classes by their composed names, and the components
/// of its ad windows for templates. Idempotent; call at start-up on the main thread.
void RegisterMintegralClasses();

} // namespace OrvelBasic::AD
