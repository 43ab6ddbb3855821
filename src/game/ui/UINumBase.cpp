#include "game/ui/UINumBase.h"

#include <algorithm>

namespace OrvelBasic::UI {

std::vector<int> UINumBase::splitNum(std::int64_t num) {
    // Unsigned magnitude: the smallest 64-bit value has no positive counterpart.
    std::uint64_t rest = num < 0 ? 0 - static_cast<std::uint64_t>(num) : static_cast<std::uint64_t>(num);
    std::vector<int> digits;
    do {
        digits.push_back(static_cast<int>(rest % 10));
        rest /= 10;
    } while (rest != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace OrvelBasic::UI
