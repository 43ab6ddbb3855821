/*
 * Shows a shop car as owned or locked and animates its raising. Init looks the car up in the
 * settings and tolerates a number outside the table: the cover still follows `open`, while the
 * obtain text is emptied. The grade colour runs from GradeColor's hex text through GradeTint to
 * the label. Select and Reply share ScaleTo and its one tween.
 */
#include "game/screens/ShopItemCtrl.h"

#include "game/core/GameMain.h"
#include "game/screens/UI_Award.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <array>
#include <charconv>

namespace {

// Indexed by the CarGrade value, so the order must follow the enum; GradeTint needs entries of six
// hex digits without a prefix.
constexpr std::array<std::string_view, 5> kGradeColors{"f9f2a3", "48a7ff", "e123fd", "f41b81", "fbb611"};

} // namespace

std::string_view ShopItemCtrl::GradeColor(CarGrade grade) {
    const auto index = static_cast<std::size_t>(grade);
    return index < kGradeColors.size() ? kGradeColors[index] : std::string_view();
}

std::optional<engine::Color> ShopItemCtrl::GradeTint(CarGrade grade) {
    const std::string_view hex = GradeColor(grade);
    unsigned rgb = 0;
    if (hex.size() != 6 || std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16).ec != std::errc()) {
        return std::nullopt;
    }
    // For "f9f2a3" the shift by 16 leaves 0xf9 = 249, so red is 249 / 255, about 0.976.
    auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f; };
    return engine::Color{channel(16), channel(8), channel(0), 1};
}

void ShopItemCtrl::Init(std::int32_t carId, bool open) {
    id = carId;
    const PlyerCar* car = nullptr;
    if (const GameMain* main = GameMain::Ins;
        main && main->CarSetting && carId >= 0 &&
        static_cast<std::size_t>(carId) < main->CarSetting->Players.size()) {
        car = &main->CarSetting->Players[static_cast<std::size_t>(carId)];
    }
    if (Mask) {
        Mask->SetActive(!open);
    }
    if (GetConent) {
        GetConent->SetText(open || !car ? std::string() : car->ObContent);
    }
    if (engine::Text* rank = Rank.Get()) {
        // Our text element draws no markup, so the grade's colour is the label's colour.
        rank->SetText(UI_Award::CarGradeText(carId));
        if (car) {
            if (auto tint = GradeTint(car->Rank)) {
                rank->SetColor(*tint);
            }
        }
    }
}

void ShopItemCtrl::Select() {
    ScaleTo(kRaised);
}

void ShopItemCtrl::Reply() {
    ScaleTo(1);
}

void ShopItemCtrl::ScaleTo(float scale) {
    if (engine::RectTransform* rect = Rect.Get()) {
        // The running tween is stopped first, so a Reply during a raise does not leave two tweens
        // writing the same scale.
        m_scale.Kill();
        m_scale = engine::tween::Scale(*rect, {scale, scale, 1}, kRaiseSeconds).SetLink(this);
    }
}

void ShopItemCtrl::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Rect", Rect);
    engine::Field(visitor, "Mask", Mask);
    engine::Field(visitor, "Rank", Rank);
    engine::Field(visitor, "GetConent", GetConent);
    engine::Field(visitor, "Icon", Icon);
}
