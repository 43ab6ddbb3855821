#pragma once

#include "game/base/Task.h"
#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <string>

class OpenUIAniCtrl;

namespace engine {
class Button;
class FieldVisitor;
class Image;
class Text;
} // namespace engine

/// The award pop-up "UI/UI_Award": shows what a gift box, a task or a chapter gift paid (gold, a car
/// or a colour theme) under a logo that unfolds from the middle, and on collecting ("btn_Mask",
/// "btn_MaskBg") slides out, posts "GOLDPS" ("type": TaskAward, "num": int32) so the hall can fly the
/// prize in, and closes. The prize comes from the run state CradeAwardUI sets before the screen exists.
class UI_Award : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Award)

public:
    /// The picture of the unfolding logo: AwardLogoType + 3 x the language.
    static constexpr std::string_view AwardLogoPath =
        "Assets/Zandor/Resources/Texture/RewardLogo/Award{0}.png";
    static constexpr std::string_view GoldPath = "Assets/Zandor/Resources/Texture/icon_jinbi.png";
    static constexpr std::string_view CarPath = "Assets/Zandor/Resources/Texture/Car/car{0}.png";
    static constexpr std::string_view ThemePath = "Assets/Zandor/Resources/Texture/Theme/theme{0}.png";

    UI_Award() = default;
    /// Copies the authored fields.
    UI_Award(const UI_Award& other);

    engine::Ref<OpenUIAniCtrl> Bg;        ///< the sliding panel
    engine::Ref<engine::Image> AwardBg;   ///< the prize's tile (a theme's picture goes here)
    engine::Ref<engine::Image> Award;     ///< the gold or car picture
    engine::Ref<engine::Image> AwardLogo; ///< the unfolding logo
    engine::Ref<engine::Text> Num;        ///< gold amount or the car's grade name
    engine::Ref<engine::Text> LogoTitle;  ///< the logo's title, drawn over its picture or stand-in
    float wide = 0;                       ///< full width of the logo, canvas units
    float temp = 0;                       ///< current width of the logo while it unfolds
    bool isUnfold = false;                ///< the logo is unfolding

    /// The prize shown next in the game now running (a part of its RunState).
    struct RunData {
        TaskAward Task = TaskAward::Gold; ///< kind of the prize shown next
        std::int32_t NumOrID = 0;         ///< gold amount, car id or theme id
        std::int32_t AwardLogoType = 0;   ///< 0 hall gift box, 1 task, 2 chapter gift
    };
    static RunData& Run();

    /// Stores the prize and opens "UI/UI_Award" through GameMain::Ins->UIMgr (one instance). Logs
    /// and opens nothing without a game controller or screen manager.
    static void CradeAwardUI(TaskAward task, std::int32_t num, std::int32_t awardType);
    /// The logo's title for `awardLogoType` in `language` (0, 1).
    static std::string LogoTitleText(std::int32_t awardLogoType, std::int32_t language);
    /// The text Num shows for car `id`: its grade's name in the run's language, else the grade's
    /// value name ("Rare"); empty for a car the car table does not have.
    static std::string CarGradeText(std::int32_t id);

    /// Shows the stored prize: the logo starts unfolding, the sound "a5HDDJ" plays, the prize's
    /// pictures and label are set and a car prize is granted (SeveCtrl::SeveCar).
    void ShowAward();
    /// True once ShowAward ran: collecting is possible from then on.
    bool Shown() const { return m_shown; }

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::BannerUI; }
    /// Bg, AwardBg, Award, AwardLogo, Num, LogoTitle.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Hides the logo, then slides the panel in and shows the prize when it arrives.
    void Start() override;
    /// Unfolds the logo: its width moves a tenth of the way to `wide` each frame.
    void Update() override;
    /// "btn_Mask", "btn_MaskBg": collect (once, after the prize shows); other buttons do nothing.
    void OnButtonClick(engine::Button& btn) override;

private:
    void Collect();

    bool m_shown = false;
};
