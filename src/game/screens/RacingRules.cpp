/*
 * Converts a race clock, held as whole minutes plus float seconds, into hundredths and text, moves
 * it forward or back, and answers which races exist. ClockText goes through RaceTime and then
 * TimeText, so rounding is decided in one place. Advance and TakeOff change the caller's two
 * values in place and keep no state here.
 */
#include "game/screens/RacingRules.h"

#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace RacingRules {

namespace {

std::size_t RaceCount(const std::vector<ARacUnits>& chapters, std::int32_t units) {
    // An unknown chapter counts as having no races, so Exists and HasNext answer false for it
    // without a check of their own.
    if (units < 0 || static_cast<std::size_t>(units) >= chapters.size()) {
        return 0;
    }
    return chapters[static_cast<std::size_t>(units)].Levels.size();
}

} // namespace

std::string TimeText(std::int64_t hundredths) {
    const std::int64_t t = std::max<std::int64_t>(0, hundredths);
    const std::int64_t minutes = t / 6000;
    std::string text =
        GameMain::JudgeSingle(static_cast<std::int32_t>(std::min<std::int64_t>(minutes, 999999)));
    text += ':';
    // For 12345 hundredths: 2 minutes, 123 - 120 = 3 seconds, and 45 left over.
    text += GameMain::JudgeSingle(static_cast<std::int32_t>(t / 100 - minutes * 60));
    text += '.';
    text += GameMain::JudgeSingle(static_cast<std::int32_t>(t % 100));
    return text;
}

std::string ClockText(std::int32_t min, float t) {
    // The hundredths the finish stores (RaceTime), so the clock and the race button agree.
    const std::int64_t hundredths = RaceTime(min, t);
    return TimeText(hundredths);
}

std::int64_t RaceTime(std::int32_t min, float t) {
    const auto seconds = static_cast<std::int64_t>(std::trunc(static_cast<double>(t) * 100.0));
    return std::max<std::int64_t>(0, seconds + static_cast<std::int64_t>(min) * 6000);
}

void Advance(std::int32_t& min, float& t, float dt) {
    t += dt;
    // One call carries at most one minute and keeps the remainder: 59.9 s plus 0.2 s becomes the
    // next minute at about 0.1 s.
    if (std::trunc(t) >= 60) {
        ++min;
        t -= 60;
    }
}

void TakeOff(std::int32_t& min, float& t, float seconds) {
    t -= seconds;
    // The seconds of a minute never read negative: borrow the minute before, and stop at 0.
    while (t < 0 && min > 0) {
        // Taking 5 s from 1 minute 2 s gives -3 s, which borrows the minute and ends at 0 minutes
        // 57 s.
        --min;
        t += 60;
    }
    if (t < 0) {
        t = 0;
    }
}

std::string DistanceText(float metres) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2fm", static_cast<double>(metres));
    return text;
}

bool HasNext(const std::vector<ARacUnits>& chapters, std::int32_t units, std::int32_t level) {
    // Adding 1 after widening avoids overflow at the largest level; in a chapter of 10 races,
    // level 8 has a next one and level 9 has none.
    return level >= 0 && static_cast<std::size_t>(level) + 1 < RaceCount(chapters, units);
}

bool Exists(const std::vector<ARacUnits>& chapters, std::int32_t units, std::int32_t level) {
    return level >= 0 && static_cast<std::size_t>(level) < RaceCount(chapters, units);
}

} // namespace RacingRules
