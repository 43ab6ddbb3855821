#pragma once

#include "game/base/CarSetting.h"

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {
class FieldVisitor;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace engine

/// One car entry of the shop: the car's picture, its grade in the grade's colour, and for a car
/// not owned yet a lock cover with how the car is obtained. The selected entry is raised.
class ShopItemCtrl : public engine::Component {
    ENGINE_COMPONENT(ShopItemCtrl)

public:
    /// Scale of a raised (selected) entry, and seconds it takes to get there or back.
    static constexpr float kRaised = 1.3f;
    static constexpr float kRaiseSeconds = 0.2f;

    ShopItemCtrl() = default;
    /// Copies the authored fields.
    ShopItemCtrl(const ShopItemCtrl& other)
        : engine::Component(other), Rect(other.Rect), Mask(other.Mask), Rank(other.Rank),
          GetConent(other.GetConent), Icon(other.Icon) {}

    engine::Ref<engine::RectTransform> Rect; ///< the entry's rectangle (what is raised)
    engine::Ref<engine::GameObject> Mask;    ///< the lock cover, shown while the car is not owned
    engine::Ref<engine::Text> Rank;          ///< the car's grade
    engine::Ref<engine::Text> GetConent;     ///< how a locked car is obtained
    engine::Ref<engine::Image> Icon;         ///< the car's picture (white when selected, else grey)

    /// The colour of a grade as "rrggbb" (Normal "f9f2a3" .. UltraRare "fbb611"); empty for a
    /// value outside the grades.
    static std::string_view GradeColor(CarGrade grade);
    /// GradeColor as a colour; nullopt for an empty one.
    static std::optional<engine::Color> GradeTint(CarGrade grade);

    /// Shows car `id` as owned (`open`: no cover, no obtain text) or locked (cover, the car's
    /// ObContent); Rank shows the grade's name of the current language in the grade's colour
    /// (the label keeps its own colour for a grade outside the table).
    void Init(std::int32_t id, bool open);
    /// Raises the entry: Rect scales to kRaised over kRaiseSeconds.
    void Select();
    /// Lowers it back to 1 over kRaiseSeconds.
    void Reply();
    /// The car number Init gave.
    std::int32_t Id() const { return id; }

    /// Rect, Mask, Rank, GetConent, Icon.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void ScaleTo(float scale);

    std::int32_t id = 0;
    engine::tween::Tween m_scale;
};
