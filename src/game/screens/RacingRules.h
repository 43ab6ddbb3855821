#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ARacUnits;

/// The racing screens' rules as plain functions: how times and distances read, what a finish is
/// worth in hundredths of a second, how banked flip seconds come off the race clock, and which
/// race follows another.
namespace RacingRules {

/// A best time in hundredths of a second as a race button shows it, "mm:ss.ff" (6550 gives
/// "01:05.50"); a negative time reads as 0.
std::string TimeText(std::int64_t hundredths);
/// The race clock "mm:ss.ff" of `min` whole minutes and `t` seconds into the current minute
/// (1 minute 5.5 seconds gives "01:05.50").
std::string ClockText(std::int32_t min, float t);
/// The race time in hundredths: trunc(t × 100) + min × 6000, never below 0.
std::int64_t RaceTime(std::int32_t min, float t);
/// Moves the clock on by `dt` seconds: past a whole 60 seconds a minute is counted.
void Advance(std::int32_t& min, float& t, float dt);
/// Takes `seconds` off the clock: a minute is borrowed while the seconds run below 0, and a clock
/// at 0 stays at 0.
void TakeOff(std::int32_t& min, float& t, float seconds);
/// The distance label "{0}m" with two decimals ("12.50m").
std::string DistanceText(float metres);
/// True when race `level` of chapter `units` has a race after it in the same chapter.
bool HasNext(const std::vector<ARacUnits>& chapters, std::int32_t units, std::int32_t level);
/// True when (`units`, `level`) names a race of the tuning.
bool Exists(const std::vector<ARacUnits>& chapters, std::int32_t units, std::int32_t level);

} // namespace RacingRules
