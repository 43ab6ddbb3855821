#pragma once

#include "protocol/Tumbrax.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the server accepts from a client. Each check returns false with `why` set to a short
// reason (logged and sent back with the 400 reply).
namespace halvex::server::limits {

inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024; ///< any request body
inline constexpr std::size_t kMaxMachineBytes = 64;
inline constexpr std::size_t kMaxNickNameChars = 24; ///< code points, after trimming
inline constexpr std::size_t kMaxNickNameBytes = 96;
inline constexpr std::size_t kMaxPackageBytes = 256;
inline constexpr double kMaxScore = 1e8; ///< endless score
inline constexpr double kMaxStars = 1e6; ///< star total
inline constexpr std::int32_t kMaxCountry = 999;
inline constexpr std::int32_t kMaxChapterOrLevel = 999;
inline constexpr std::int64_t kMaxRaceTime = 599999; ///< 99:59.99, the longest time the game can show
inline constexpr std::int64_t kFrameInterval = 20;   ///< hundredths of a second between recorded frames
inline constexpr std::int64_t kFrameSlack = 200;     ///< clock start and finish detection, hundredths
inline constexpr std::size_t kMaxFrames = 30000;     ///< 100 minutes of frames
inline constexpr std::size_t kListSize = 50;         ///< rows in a ranking reply (the screens show 50)
inline constexpr std::int64_t kNotRanked = 999;      ///< UserRank of a player without an entry

} // namespace halvex::server::limits

namespace halvex::server {

/// A machine id: 1..64 characters of letters, digits, '-', '_' and '.'.
bool ValidMachine(std::string_view machine, std::string& why);

/// Trims spaces around `nick` into `out`; refuses an empty result, more than 24 code points or
/// 96 bytes, invalid UTF-8 and control or text-direction characters.
bool NormalizeNickName(std::string_view nick, std::string& out, std::string& why);

/// An endless score (finite, 0..1e8) or a star total (a whole number, 0..1e6).
bool ValidScore(double value, std::string& why);
bool ValidStars(double value, std::string& why);

/// A country number 0..999.
bool ValidCountry(std::int64_t country, std::string& why);

/// A racing chapter and level, each 1..999.
bool ValidLevel(std::int64_t chapter, std::int64_t level, std::string& why);

/// A race time (hundredths of a second, 1..599999) and, when given, frames that can hold it: at
/// least one frame, at most 30000, and time <= frames * 20 + 200 (one frame per 0.2 s of driving;
/// flips take time off the clock, so shorter times are fine).
bool ValidRun(std::int64_t time, const std::optional<std::vector<Tumbrax::AFrameDate>>& frames,
              std::string& why);

} // namespace halvex::server
