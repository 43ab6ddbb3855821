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

/// A number drawn into a fixed row of digit slots authored in the template, most significant
/// slot first, sticking to the right or the left end of the row.
class UINumber : public UINumBase {
    ENGINE_COMPONENT(UINumber)

public:
    enum class AlignType : std::int32_t { rihgt = 0, left = 1 };

    UINumber() = default;
    /// Copies the authored fields; a copy has drawn nothing yet.
    UINumber(const UINumber& other);

    AlignType align = AlignType::rihgt;
    NumFont* font = nullptr;                         ///< digit pictures
    std::vector<engine::Ref<engine::Image>> numbers; ///< the slots, most significant first
    bool showZreo = false; ///< right alignment: empty leading slots show 0 instead of hiding

    std::int64_t Value() const override { return _value; }
    /// Redraws when `value` differs from the shown one; more digits than slots show the leading ones.
    void SetValue(std::int64_t value) override;

    /// align, font, numbers, showZreo.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void Redraw();
    void Show(engine::Image* slot, int digit);

    // The smallest value, so that the first assignment always draws.
    std::int64_t _value = std::numeric_limits<std::int64_t>::min();
};

} // namespace OrvelBasic::UI
