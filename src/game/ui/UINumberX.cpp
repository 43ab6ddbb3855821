/*
 * Lays out a number as a row of digit images and reuses those images from one value to the next.
 * SetValue stores a changed value and calls Redraw, which collects the existing children once,
 * places and fills one slot per digit, and hides the slots left over. Slots made by NewSlot stay
 * in the list for longer values later.
 */
#include "game/ui/UINumberX.h"

#include "game/ui/NumFont.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <string>

namespace OrvelBasic::UI {

UINumberX::UINumberX(const UINumberX& other)
    : UINumBase(other), align(other.align), font(other.font), space(other.space) {}

void UINumberX::SetValue(std::int64_t value) {
    if (value == _value) {
        return;
    }
    _value = value;
    Redraw();
}

engine::Image* UINumberX::NewSlot(std::size_t index) {
    engine::RectTransform& rect = engine::RectTransform::CreateUIChild(transform(), std::to_string(index));
    rect.gameObject().SetLayer(gameObject().layer());
    rect.SetLocalScale({1, 1, 1});
    return rect.gameObject().AddComponent<engine::Image>();
}

void UINumberX::Redraw() {
    // Runs once, before NewSlot adds children of its own; a child without an Image leaves an empty
    // entry for the loop below to fill.
    if (!inited) {
        inited = true;
        numbers.clear();
        for (const auto& child : gameObject().children()) {
            numbers.emplace_back(child->GetComponent<engine::Image>());
        }
    }
    // Negative values are drawn as 0, while Value() still returns the number that was set.
    std::vector<int> digits = splitNum(std::max<std::int64_t>(0, _value));
    const std::size_t count = digits.size();
    const float n = static_cast<float>(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= numbers.size()) {
            numbers.emplace_back(NewSlot(i));
        } else if (!numbers[i] || numbers[i]->IsDestroying()) {
            numbers[i] = NewSlot(i);
        }
        engine::Image* slot = numbers[i].Get();
        const float fi = static_cast<float>(i);
        float x = 0;
        switch (align) {
        case AlignType::rihgt:
            // The last digit sits at the origin: three digits spaced 10 apart stand at -20, -10
            // and 0.
            x = space * (fi - n + 1);
            break;
        case AlignType::center:
            // Three digits spaced 10 apart stand at -10, 0 and 10, two at -5 and 5.
            x = space * (fi - (n * 0.5f - 0.5f));
            break;
        case AlignType::left:
            x = space * fi;
            break;
        }
        slot->transform().SetLocalPosition({x, 1, 1});
        slot->gameObject().SetActive(true);
        slot->SetSprite(font ? font->NumSprite(digits[i]) : nullptr);
        slot->SetNativeSize();
    }
    for (std::size_t i = count; i < numbers.size(); ++i) {
        if (engine::Image* slot = numbers[i].Get()) {
            slot->gameObject().SetActive(false);
        }
    }
}

void UINumberX::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "align", align);
    Field(v, "font", font);
    Field(v, "space", space);
}

} // namespace OrvelBasic::UI
