#pragma once

#include <cstdint>
#include <string>

/// The endless play screen's pure rules: the count-down label, the gold a grade pays and the
/// analytics buckets of a finished run.
namespace PlayRules {

/// The count-down label "mm:ss:ff" for `downTime` seconds left: minutes and seconds of the whole
/// seconds, then the last two digits of downTime / 60 written with four decimals (90.5 gives
/// "01:30:83"). A count-down that ran past zero reads "00:00:00".
std::string TimeLabel(float downTime);

/// Gold paid for `grade`: trunc(grade / gradeToGold); 0 for a grade below 1 or a rate that is not
/// positive.
std::int32_t GoldFor(std::int32_t grade, float gradeToGold);

/// The played-time bucket (1 to 5) of `seconds` whole seconds: 1 below 60 s, 2 to 179 s, 3 to
/// 299 s, 4 to 419 s, 5 from 420 s.
std::int32_t TimeBucket(std::int32_t seconds);

/// The score bucket (1 to 5) of `grade`: 1 up to 30, 2 to 60, 3 to 100, 4 to 500, 5 above.
std::int32_t ScoreBucket(std::int32_t grade);

} // namespace PlayRules
