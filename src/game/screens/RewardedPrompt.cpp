/*
 * Ties the offer to the pop-up's lifetime: the payout is hooked before the load starts and
 * unhooked after the release, and taps are told apart by the button object's name.
 */
#include "game/screens/RewardedPrompt.h"

#include "game/ui/OpenUIAniCtrl.h"

#include "engine/ui/Button.h"

#include <string>

void RewardedPrompt::Start() {
    Ad.OnReward = [this] { OnPayout(); };
    EnableAd();
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open();
    }
}

void RewardedPrompt::OnDestroy() {
    DisableAD();
    Ad.OnReward = nullptr;
}

void RewardedPrompt::OnButtonClick(engine::Button& btn) {
    if (Closing()) {
        return;
    }
    const std::string& name = btn.name();
    if (name == "btn_LookADS") {
        LookADS();
    } else if (name == "Mask" || name == "btn_Bg") {
        OnBackdrop();
    }
}
