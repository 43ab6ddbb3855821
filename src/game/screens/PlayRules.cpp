/*
 * Pure arithmetic on its arguments, with no state between calls: text for the clock, a payout
 * rounded down, and two range lookups.
 */
#include "game/screens/PlayRules.h"

#include "game/core/GameMain.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace PlayRules {

std::string TimeLabel(float downTime) {
    // Past zero the label would show minus digits of the last step: the time is up, so zeros.
    if (!(downTime > 0)) {
        // The negated test also catches NaN, which must not reach the integer cast below.
        downTime = 0;
    }
    const auto whole = static_cast<std::int32_t>(std::trunc(downTime));
    char fraction[48];
    std::snprintf(fraction, sizeof fraction, "%.4f", static_cast<double>(downTime / 60.0f));
    const std::size_t length = std::strlen(fraction);
    // Four decimals guarantee two digits to read: 90.5 / 60 prints as "1.5083", giving 83.
    const std::int32_t last = (fraction[length - 2] - '0') * 10 + (fraction[length - 1] - '0');
    std::string label = GameMain::JudgeSingle(whole / 60);
    label += ':';
    label += GameMain::JudgeSingle(whole % 60);
    label += ':';
    label += GameMain::JudgeSingle(last);
    return label;
}

std::int32_t GoldFor(std::int32_t grade, float gradeToGold) {
    if (grade < 1 || !(gradeToGold > 0)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::trunc(static_cast<float>(grade) / gradeToGold));
}

std::int32_t TimeBucket(std::int32_t seconds) {
    if (seconds > 419) {
        return 5;
    }
    // Pairs of minutes share a bucket: 179 s gives (2 + 1) / 2 + 1 = 2, 180 s gives (3 + 1) / 2 +
    // 1 = 3. Without the cap above, 540 s would give 6.
    return (seconds / 60 + 1) / 2 + 1;
}

std::int32_t ScoreBucket(std::int32_t grade) {
    if (grade <= 30) {
        return 1;
    }
    if (grade <= 60) {
        return 2;
    }
    if (grade <= 100) {
        return 3;
    }
    return grade <= 500 ? 4 : 5;
}

} // namespace PlayRules
