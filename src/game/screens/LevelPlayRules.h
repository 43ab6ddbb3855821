#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AUnits;
struct GameSetting;

/// The rules of a level try that the level play screen applies, as plain functions over the
/// chapter table: level texts, the level after another, the keys a pass pays, which buttons the
/// panels show and where leaving goes.
namespace LevelPlayRules {

/// A chapter index and a level index, both from 0.
struct LevelId {
    std::int32_t units = 0;
    std::int32_t level = 0;
    bool operator==(const LevelId&) const = default;
};

/// "{units}_{level}" ("0_0" is the first level).
std::string LevelText(LevelId id);
/// The level of a text "{units}_{level}"; nullopt for anything else (negative parts included).
std::optional<LevelId> ParseLevelText(std::string_view text);

/// True when `id` names a level of `units`.
bool Exists(const std::vector<AUnits>& units, LevelId id);
/// True when `id` is the last level of its chapter (also for a chapter the table lacks).
bool IsLastOfChapter(const std::vector<AUnits>& units, LevelId id);
/// The level after `id` as progress counts it: (u, l + 1) inside chapter u, else (u + 1, 0), even
/// past the last chapter (the first level not passed yet after the whole game).
LevelId After(const std::vector<AUnits>& units, LevelId id);
/// The level the next-level button starts: After(id) when that level exists, else nullopt.
std::optional<LevelId> NextPlayable(const std::vector<AUnits>& units, LevelId id);

/// What passing `played` pays and records, given the stored first level not passed yet.
struct PassOutcome {
    bool firstPass = false; ///< `played` was the frontier level: MaxLevelPass moves on
    LevelId after;          ///< the level after `played`: the new MaxLevelPass or CurrLevel
    std::int32_t bonus = 0; ///< keys paid on top of the pass's own key (first pass only)
    std::string award;      ///< the bonus label: "+1" or "+2", "+1" for a replay
};
/// The frontier level pays 1 key in chapter 0 and 2 in the others on top of every pass's key; a
/// replay (or an unreadable `maxLevelPass`) pays nothing more.
PassOutcome RecordOutcome(const std::vector<AUnits>& units, LevelId played, std::string_view maxLevelPass);

/// The next-level group shows, except at the last level of a chapter that is the last chapter or
/// while the player is still in the first-play tutorial (`isAgainGame` 0).
bool NextShown(const std::vector<AUnits>& units, LevelId id, std::int32_t isAgainGame);
/// The win panel's return group hides for the first five levels of chapter 0.
bool ReturnShown(LevelId id);
/// Leaving goes to the hall from level index 5 on in chapter 0, else to the level selection.
bool LeavesToHall(LevelId id);
/// The teaching video offer exists from chapter index 4 on.
bool HasTeachingOffer(std::int32_t units);
/// The HUD's teaching video button shows for an unlocked video from chapter index 4 on.
bool LookShown(bool videoUnlocked, std::int32_t units);
/// A failed try pops the teaching video offer up: the pause panel was not used, the retries are
/// odd, the video is still locked and the chapter has the offer.
bool TeachOfferDue(bool isPause, std::int32_t resetNum, bool videoUnlocked, std::int32_t units);

} // namespace LevelPlayRules
