#pragma once

#include "game/ui/UINumBase.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace engine {
class FieldVisitor;
class Image;
} // namespace engine

namespace OrvelBasic::UI {

class NumFont;

/// A number drawn as a row of digit pictures placed `space` apart around the component's origin;
/// the slots are its children, and more are made when a value has more digits.
class UINumberX : public UINumBase {
    ENGINE_COMPONENT(UINumberX)

public:
    enum class AlignType : std::int32_t { rihgt = 0, center = 1, left = 2 };

    UINumberX() = default;
    /// Copies the authored fields; a copy collects its own slots.
    UINumberX(const UINumberX& other);

    AlignType align = AlignType::rihgt;
    NumFont* font = nullptr;                         ///< digit pictures
    float space = 0;                                 ///< distance between digit centres, local units
    std::vector<engine::Ref<engine::Image>> numbers; ///< digit slots (the children, grown on demand)
    bool inited = false;                             ///< children collected

    std::int64_t Value() const override { return _value; }
    /// Redraws when `value` differs from the shown one.
    void SetValue(std::int64_t value) override;

    /// align, font, space.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void Redraw();
    engine::Image* NewSlot(std::size_t index);

    std::int64_t _value = std::numeric_limits<std::int64_t>::min();
};

} // namespace OrvelBasic::UI
