#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

class OpenUIAniCtrl;

namespace engine {
class Button;
class FieldVisitor;
class RectTransform;
} // namespace engine

/// The mode selection pop-up "UI/UI_Select", opened from the hall's "btn_Level": the endless card
/// ("btn_Chall") starts an endless run, the racing card ("btn_Rac") opens the racing selection.
/// Any button then slides the pop-up out and closes it.
class UI_Select : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Select)

public:
    UI_Select() = default;
    /// Copies the authored fields.
    UI_Select(const UI_Select& other) : UIMain(other), Bg(other.Bg), Zuo(other.Zuo) {}

    engine::Ref<OpenUIAniCtrl> Bg;          ///< the pop-up's sliding panel
    engine::Ref<engine::RectTransform> Zuo; ///< a decoration the code leaves alone

    /// Starts an endless run: posts "GAMESTAR" (mode Endless, units 0, level 0), remembers the task
    /// progress in GameMain::LastNum, opens "UI/UI_Play", stops the music, closes the pop-up and
    /// the hall.
    void StartGame();

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::BannerUI; }
    /// Bg, Zuo.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Slides the panel in, then plays "a13MSDH".
    void Start() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    /// Slides the panel out and closes (once).
    void CloseAnimated();
};
