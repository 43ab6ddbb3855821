#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <cstdint>

class GiftCtrl;
class StarCtrl;

namespace engine {
class Button;
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine

/// The chapter star pop-up "UI/UI_USS", opened from the level selection: its panel parts fly in,
/// then the star object "USS/USS_{chapter}" of the selected chapter (a GiftCtrl) is created
/// inside it; the stars the last level try won beyond the stored best are booked (LevelStars:
/// saved, added to the total, sent to the star ranking) unless its pass booked them already, and
/// the chapter's stars not shown yet fly into its big stars.
/// "btn_Return" and "Bg" close it.
class UI_USS : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_USS)

public:
    /// The chapter star objects: this followed by the chapter index.
    static constexpr std::string_view ChapterPath = "USS/USS_";

    UI_USS() = default;
    /// Copies the authored fields.
    UI_USS(const UI_USS& other);

    engine::Ref<engine::Text> AllStar;          ///< the player's total of level stars
    engine::Ref<StarCtrl> YouS;                 ///< pulse of the right decoration
    engine::Ref<StarCtrl> ZuoS;                 ///< pulse of the left decoration
    engine::Ref<engine::RectTransform> Shan;    ///< the panel, flown in first
    engine::Ref<engine::RectTransform> Da;      ///< slides in along x
    engine::Ref<engine::RectTransform> Xiao;    ///< slides in along x
    engine::Ref<engine::RectTransform> You;     ///< the right decoration
    engine::Ref<engine::RectTransform> Zuo;     ///< the left decoration
    engine::Ref<engine::RectTransform> Di;      ///< the bottom, rises last
    engine::Ref<engine::Button> Mask;           ///< catches backdrop taps once stars are booked
    engine::Ref<engine::RectTransform> Content; ///< where the chapter's object goes (root if unset)
    GiftCtrl* gc = nullptr;                     ///< the chapter's star object, once created

    /// Shows the player's total of level stars.
    void SetAllStar();
    /// Books the last try's new stars, creates the chapter's star object and flies in its unshown stars.
    void SendStar();
    /// True once the opening animation has ended and SendStar ran.
    bool Ready() const { return m_ready; }

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::WarningUI; }
    /// AllStar, YouS, ZuoS, Shan, Da, Xiao, You, Zuo, Di, Mask, Content.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Shows the total and starts the opening animation.
    void Start() override;
    /// "btn_Return", "Bg": close; "Mask": swallowed; others logged.
    void OnButtonClick(engine::Button& btn) override;

private:
    void OpenParts();

    bool m_ready = false;
};
