#pragma once

#include "game/screens/RewardedPrompt.h"

#include "engine/core/Object.h"

#include <string_view>

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class RectTransform;
class Text;
class Transform;
} // namespace engine

/// The key advertisement prompt "UI/UI_ADSTip": a rewarded advertisement pays GameSetting.ADSKey
/// keys. Opened when a level or race cannot start for lack of keys and from the selections' key
/// buttons. After a paid advertisement the key icon flies to the key counter, "KEYADSOVER" is
/// posted and the prompt slides out; "Mask" and "btn_Bg" close it without paying.
class UI_ADSTip : public RewardedPrompt {
    ENGINE_COMPONENT(UI_ADSTip)

public:
    /// Seconds the key icon flies to its counter.
    static constexpr float FlyTime = 0.5f;

    UI_ADSTip() = default;
    /// Copies the authored fields.
    UI_ADSTip(const UI_ADSTip& other);

    engine::Ref<engine::GameObject> Tip;       ///< the "out of keys" line (the selections hide it)
    engine::Ref<engine::RectTransform> TiLiPS; ///< the flying key icon
    engine::Ref<engine::Transform> Target;     ///< where it flies outside the level and racing modes
    engine::Ref<engine::Transform> Target1;    ///< where it flies in the level and racing modes
    engine::Ref<engine::Text> ADSKey;          ///< keys per advertisement
    // Bg (the sliding panel), Ad (the rewarded advertisement), EnableAd, DisableAD and LookADS
    // come from RewardedPrompt.

    /// The payout of a watched advertisement: the key icon flies, keys + ADSKey (the key clock
    /// restarts when they reach MaxKey), analytics by mode, "KEYADSOVER", then the prompt closes.
    void GiveAward();
    // Closing() (UIMain) is true from a close request (payout or close button) on; taps are
    // ignored then.

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::BannerUI; }
    /// Bg, Tip, TiLiPS, Target, Target1, ADSKey.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Shows ADSKey, enables the advertisement and slides the panel in.
    void Start() override;
    /// GiveAward.
    void OnPayout() override { GiveAward(); }
    /// Closes without paying.
    void OnBackdrop() override { CloseAnimated(false); }

private:
    /// Slides the panel out and closes once it is out and the key icon (if flying) has arrived.
    void CloseAnimated(bool flying);
    void Settle();

    int m_waiting = 0; ///< slide and flight still running before the close
};
