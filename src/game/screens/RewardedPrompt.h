#pragma once

#include "game/screens/RewardedAd.h"
#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

class OpenUIAniCtrl;

namespace engine {
class Button;
}

/// A pop-up offering a rewarded advertisement on a sliding panel (the key and teaching-video
/// prompts): the advertisement is armed and the panel slides in when it opens, and released when
/// it goes; "btn_LookADS" looks, "Mask" and "btn_Bg" call OnBackdrop; taps are ignored once it
/// is closing. A watched advertisement calls OnPayout.
class RewardedPrompt : public OrvelBasic::UI::UIMain {
public:
    engine::Ref<OpenUIAniCtrl> Bg; ///< the sliding panel
    /// The rewarded advertisement (isLoad, isCha, aDPlayHelper and its callbacks).
    RewardedAd Ad;

    /// Hooks the advertisement and loads it.
    void EnableAd() { Ad.Enable(); }
    /// Releases the advertisement; nothing of it is heard afterwards.
    void DisableAD() { Ad.Disable(); }
    /// "btn_LookADS": plays the loaded advertisement, else the not-loaded toast and a new load.
    void LookADS() { Ad.Look(); }

protected:
    RewardedPrompt() = default;
    /// Copies the authored panel.
    RewardedPrompt(const RewardedPrompt& other) : UIMain(other), Bg(other.Bg) {}

    /// Hooks OnPayout, enables the advertisement and slides the panel in.
    void Start() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

    /// The payout of a watched advertisement.
    virtual void OnPayout() = 0;
    /// "Mask" or "btn_Bg" was pressed.
    virtual void OnBackdrop() = 0;
};
