#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <string_view>
#include <vector>

class OpenUIAniCtrl;
class UIBurst;

namespace engine {
class Button;
class FieldVisitor;
class Image;
class RectTransform;
class Text;
} // namespace engine

/// The lottery draw pop-up "UI/UI_Draw", opened by the shop while a draw is possible: grants a
/// random lottery car not owned yet (never car 0), takes the draw's price and counts the draw;
/// the prize box then moves in along BoxCurve and the car is revealed with the effects PS, its
/// grade and the sound "a1SJCQWT". "btn_Mask" or "btn_MaskBg" slides it out and posts
/// "DRAWOVER". With nothing left to win it logs and closes at once, nothing paid.
class UI_Draw : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Draw)

public:
    static constexpr std::string_view CarPath = "Assets/Zandor/Resources/Texture/Car/car{0}.png";

    UI_Draw() = default;
    /// Copies the authored fields.
    UI_Draw(const UI_Draw& other);

    engine::Ref<OpenUIAniCtrl> Bg;          ///< the sliding panel
    engine::Ref<engine::RectTransform> Box; ///< the prize box
    engine::AnimationCurve BoxCurve;        ///< easing of the box's move (its time span = DrawTime)
    engine::Ref<engine::Image> Car;         ///< the car won (white once revealed)
    engine::Ref<engine::Text> Rank;         ///< its grade, shown once revealed
    float DrawTime = 1;                     ///< seconds of the box's move
    engine::Vec2 DrawPos{};                 ///< anchored position the box moves to
    std::vector<engine::Ref<UIBurst>> PS;   ///< effects played at the reveal

    /// Draws a candidate (not owned, ObType Lottery, from car 1) by GameMain::RangeInt seeded with
    /// the game time in whole seconds, grants it, shows its picture and grade name and reports the
    /// owned cars; false (logged "没有可以抽的车了") when there is no candidate.
    bool DrawCar();
    /// The car DrawCar granted; -1 before.
    std::int32_t Won() const { return m_won; }
    /// The box arrived and the car is revealed.
    bool Revealed() const { return m_revealed; }

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::WarningUI; }
    /// Bg, Box, BoxCurve, Car, Rank, DrawTime, DrawPos, PS.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Draws and pays, then slides the panel in and starts the reveal; closes at once without a car.
    void Start() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    /// Shows the box and moves it to DrawPos; the reveal follows when it arrives.
    void MoveBox();
    void Reveal();

    std::int32_t m_won = -1;
    bool m_revealed = false;
};
