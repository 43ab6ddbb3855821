#pragma once

#include "game/screens/RewardedPrompt.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {
class Button;
class FieldVisitor;
} // namespace engine
namespace Tumbrax {
struct AFrameDate;
}

/// The teaching video prompt "UI/UI_ADVideo": a rewarded advertisement unlocks the recorded
/// demonstration run of the current level. Once the run's frames are loaded they go to the ghost's
/// replay list, the video is marked unlocked, "VIDEOADOVER" is posted (the level play screen opens
/// the viewer) and the prompt slides out. "Mask" and "btn_Bg" set the time scale back to 1 and close.
class UI_ADVideo : public RewardedPrompt {
    ENGINE_COMPONENT(UI_ADVideo)

public:
    UI_ADVideo() = default;
    /// Copies the authored fields.
    UI_ADVideo(const UI_ADVideo& other) : RewardedPrompt(other) {}

    // Bg (the sliding panel), Ad (the rewarded advertisement), EnableAd, DisableAD and LookADS
    // come from RewardedPrompt.

    /// The payout: loads the teaching run of (CurrUnits, CurrLevel) as a routine on this screen
    /// and hands it to OnRecord.
    void GetRecord();
    /// The frames arrived: none logs "137:读取失败!" and the prompt stays; otherwise they fill
    /// GhostPlayerCtrl::Run().Record, the video is unlocked, "VIDEOADOVER" is posted and the prompt closes.
    void OnRecord(const std::optional<std::vector<Tumbrax::AFrameDate>>& frames);
    // Closing() (UIMain) is true from a close request on; taps are ignored then.

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::BannerUI; }
    /// Bg.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// GetRecord.
    void OnPayout() override { GetRecord(); }
    /// The time scale back to 1, then the prompt slides out.
    void OnBackdrop() override;

private:
    void CloseAnimated();
};
