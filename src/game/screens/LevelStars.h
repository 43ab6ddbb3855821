#pragma once

#include <cstdint>

class RankConnect;

/// Booking a level's newly won stars, whichever screen does it: the stored best, the total of all
/// stars and the star ranking move together, so each new star counts once. The stars booked but
/// not yet flown into the chapter star pop-up are kept for it in the run state (memory only).
namespace LevelStars {

/// Books `stars` for level (units, level) when above its stored best: saves the new best, adds the
/// difference to SeveCtrl::AllStar, sends the new total to the star ranking (when `rank` is set)
/// and keeps the difference as unshown stars of the chapter. Returns the difference, 0 (nothing
/// booked) when the stars are not above the best or the level does not exist.
std::int32_t Book(RankConnect* rank, std::int32_t units, std::int32_t level, std::int32_t stars);
/// Stars of chapter `units` booked since the pop-up last showed them; 0 for another chapter.
std::int32_t Unshown(std::int32_t units);
/// Unshown(units), which are then forgotten (the pop-up flies them in).
std::int32_t TakeUnshown(std::int32_t units);

} // namespace LevelStars
