/*
 * Maps digits to their pictures. Reading, replacing, field visiting and release all reach the ten
 * slots through Digits.
 */
#include "game/ui/NumFont.h"

#include "engine/core/Fields.h"

#include <string>

namespace OrvelBasic::UI {

NumFont::NumFont(const NumFont& other)
    : Component(other), num_0(other.num_0), num_1(other.num_1), num_2(other.num_2), num_3(other.num_3),
      num_4(other.num_4), num_5(other.num_5), num_6(other.num_6), num_7(other.num_7), num_8(other.num_8),
      num_9(other.num_9) {}

// The position in the array is the digit itself, so the order must stay 0 to 9. The pointers lead
// to this object's own members, so writing through them changes the font.
std::array<engine::AssetRef<engine::Sprite>*, 10> NumFont::Digits() {
    return {&num_0, &num_1, &num_2, &num_3, &num_4, &num_5, &num_6, &num_7, &num_8, &num_9};
}

std::shared_ptr<engine::Sprite> NumFont::NumSprite(int num) {
    if (num < 0 || num > 9) {
        return nullptr;
    }
    engine::AssetRef<engine::Sprite>& slot = *Digits()[static_cast<std::size_t>(num)];
    slot.Get(); // loads a slot named by path on first use
    return slot.asset;
}

void NumFont::SetSprite(std::string_view num, std::shared_ptr<engine::Sprite> sprite) {
    // Exactly one character is accepted: "7" gives index 7, while "12" and "" are ignored.
    if (num.size() != 1 || num[0] < '0' || num[0] > '9') {
        return;
    }
    engine::AssetRef<engine::Sprite>& slot = *Digits()[static_cast<std::size_t>(num[0] - '0')];
    // The old path must go too, or the slot would still name the picture being replaced.
    slot.path.clear();
    slot.asset = std::move(sprite);
}

void NumFont::VisitFields(engine::FieldVisitor& v) {
    auto digits = Digits();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        engine::Field(v, "num_" + std::to_string(i), *digits[i]);
    }
}

void NumFont::OnDestroy() {
    // Drops only this component's share; a picture held elsewhere lives on.
    for (auto* slot : Digits()) {
        slot->asset.reset();
    }
}

} // namespace OrvelBasic::UI
