#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace OrvelBasic::UI {

/// Base of the numbers drawn with digit pictures (UINumber, UINumberX): a value that redraws the
/// digits when it changes.
class UINumBase : public engine::Component {
public:
    /// The name templates use for references to any digit number.
    static constexpr std::string_view StaticTypeName() { return "UINumBase"; }

    /// The value shown.
    virtual std::int64_t Value() const = 0;
    /// Shows `value`; a value equal to the shown one changes nothing. Negative values show as 0.
    virtual void SetValue(std::int64_t value) = 0;

protected:
    UINumBase() = default;
    UINumBase(const UINumBase& other) : Component(other) {}

    /// The decimal digits of `num`, most significant first (0 gives one 0; a negative number
    /// gives the digits of its magnitude).
    static std::vector<int> splitNum(std::int64_t num);
};

} // namespace OrvelBasic::UI
