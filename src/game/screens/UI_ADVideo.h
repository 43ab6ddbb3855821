#pragma once

#include "game/screens/RewardedAd.h"
#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <optional>
#include <vector>

class OpenUIAniCtrl;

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
class UI_ADVideo : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_ADVideo)

public:
    UI_ADVideo() = default;
    /// Copies the authored fields.
    UI_ADVideo(const UI_ADVideo& other) : UIMain(other), Bg(other.Bg) {}

    engine::Ref<OpenUIAniCtrl> Bg; ///< the sliding panel
    /// The rewarded advertisement (isLoad, isCha, aDPlayHelper and its callbacks).
    RewardedAd Ad;

    /// Hooks the advertisement and loads it.
    void EnableAd() { Ad.Enable(); }
    /// Releases the advertisement; nothing of it is heard afterwards.
    void DisableAD() { Ad.Disable(); }
    /// "btn_LookADS": plays the loaded advertisement, else the not-loaded toast and a new load.
    void LookADS() { Ad.Look(); }
    /// The payout: loads the teaching run of (CurrUnits, CurrLevel) as a routine on this screen
    /// and hands it to OnRecord.
    void GetRecord();
    /// The frames arrived: none logs "137:读取失败!" and the prompt stays; otherwise they fill
    /// GhostPlayerCtrl::Record, the video is unlocked, "VIDEOADOVER" is posted and the prompt closes.
    void OnRecord(const std::optional<std::vector<Tumbrax::AFrameDate>>& frames);
    /// True from a close request on; the prompt ignores taps then.
    bool Closing() const { return m_closing; }

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::BannerUI; }
    /// Bg.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Enables the advertisement and slides the panel in.
    void Start() override;
    void OnDestroy() override;
    /// "btn_LookADS" looks; "Mask" and "btn_Bg" close; other names are ignored.
    void OnButtonClick(engine::Button& btn) override;

private:
    void CloseAnimated();

    bool m_closing = false;
};
