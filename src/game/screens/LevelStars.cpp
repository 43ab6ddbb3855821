/*
 * Books improved level results and remembers how many of the new stars still have to be shown.
 * Book raises the saved level result and the overall total, then adds the gain to a pending record
 * held in the current RunState. Unshown reads that record for one chapter, and TakeUnshown also
 * empties it.
 */
#include "game/screens/LevelStars.h"

#include "game/base/RunState.h"
#include "game/data/SeveCtrl.h"
#include "game/net/RankConnect.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <cstddef>

namespace {

/// New stars of one chapter not shown yet; a booking in another chapter replaces them (those
/// then simply show as won).
struct UnshownStars {
    // No bookable chapter has index -1, so the first booking starts a fresh count.
    std::int32_t units = -1;
    std::int32_t stars = 0;
};

UnshownStars& Pending() {
    return RunState::Current().Get<UnshownStars>();
}

} // namespace

namespace LevelStars {

std::int32_t Book(RankConnect* rank, std::int32_t units, std::int32_t level, std::int32_t stars) {
    auto& table = SeveCtrl::LevelStarInfo();
    if (units < 0 || static_cast<std::size_t>(units) >= table.size() || level < 0 ||
        static_cast<std::size_t>(level) >= table[static_cast<std::size_t>(units)].size()) {
        engine::Log::Error(
            engine::Format("LevelStars: there is no level {0}_{1} to book stars for", units, level));
        return 0;
    }
    // Only the gain counts: a level saved with 1 star and now won with 3 adds 2. It must be
    // computed before SeveLevel stores the new result.
    const std::int32_t d = stars - table[static_cast<std::size_t>(units)][static_cast<std::size_t>(level)];
    if (d <= 0) {
        return 0;
    }
    SeveCtrl::SeveLevel(units, level, stars, false);
    SeveCtrl::AllStar() += d;
    if (rank) {
        rank->SendRequest(static_cast<float>(SeveCtrl::AllStar()), ::RankType::Star);
    }
    UnshownStars& pending = Pending();
    // The chapter is compared before `pending.units` is overwritten below; otherwise stars of
    // another chapter would be added to this one.
    pending.stars = pending.units == units ? pending.stars + d : d;
    pending.units = units;
    return d;
}

std::int32_t Unshown(std::int32_t units) {
    const UnshownStars& pending = Pending();
    return pending.units == units ? pending.stars : 0;
}

std::int32_t TakeUnshown(std::int32_t units) {
    const std::int32_t stars = Unshown(units);
    // Pending stars of a different chapter read as 0 here and stay in place. A second call for the
    // same chapter returns 0.
    if (stars > 0) {
        Pending() = {};
    }
    return stars;
}

} // namespace LevelStars
