/*
 * Draws a number with one image per digit. SetValue stores a changed value and calls Redraw, which
 * splits it into digits, fills the slots from the left or against the right end, and hides or
 * zero-fills the rest.
 */
#include "game/ui/UINumber.h"

#include "game/ui/NumFont.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

#include <algorithm>

namespace OrvelBasic::UI {

UINumber::UINumber(const UINumber& other)
    : UINumBase(other), align(other.align), font(other.font), numbers(other.numbers),
      showZreo(other.showZreo) {}

void UINumber::SetValue(std::int64_t value) {
    if (value == _value) {
        return;
    }
    _value = value;
    Redraw();
}

void UINumber::Show(engine::Image* slot, int digit) {
    if (!slot) {
        return;
    }
    // The slot may have been switched off while a shorter number was shown.
    slot->gameObject().SetActive(true);
    slot->SetSprite(font ? font->NumSprite(digit) : nullptr);
}

void UINumber::Redraw() {
    // Clamped for drawing only: after SetValue(-5) the stored value stays -5 while a single 0 is
    // drawn.
    std::vector<int> digits = splitNum(std::max<std::int64_t>(0, _value));
    const std::size_t slots = numbers.size();
    const std::size_t count = std::min(digits.size(), slots);
    if (align == AlignType::rihgt) {
        // For 42 in five slots, count is 2 and n is 3: slots 0 to 2 are padding, slots 3 and 4
        // show 4 and 2.
        const std::size_t n = slots - count;
        for (std::size_t i = 0; i < n; ++i) {
            if (engine::Image* slot = numbers[i].Get()) {
                if (showZreo) {
                    Show(slot, 0);
                } else {
                    slot->gameObject().SetActive(false);
                }
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            Show(numbers[n + i].Get(), digits[i]);
        }
    } else {
        // Here 42 fills slots 0 and 1 and the others are hidden; showZreo plays no part.
        for (std::size_t i = 0; i < slots; ++i) {
            if (i < count) {
                Show(numbers[i].Get(), digits[i]);
            } else if (engine::Image* slot = numbers[i].Get()) {
                slot->gameObject().SetActive(false);
            }
        }
    }
}

void UINumber::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "align", align);
    Field(v, "font", font);
    Field(v, "numbers", numbers);
    Field(v, "showZreo", showZreo);
}

} // namespace OrvelBasic::UI
