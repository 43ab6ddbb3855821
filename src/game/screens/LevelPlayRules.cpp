/*
 * Decides how progress moves through the chapter table and what the level play screen offers after
 * a try. Most rules rest on LevelCount, which treats an unknown chapter as having no levels, so
 * that Exists and IsLastOfChapter also answer for chapters outside the table. RecordOutcome
 * combines After with the parsed MaxLevelPass to tell a first pass from a replay. The functions
 * change nothing they are given; the caller stores the results.
 */
#include "game/screens/LevelPlayRules.h"

#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"

#include "engine/core/Log.h"

#include <charconv>

namespace LevelPlayRules {

namespace {

std::size_t LevelCount(const std::vector<AUnits>& units, std::int32_t u) {
    if (u < 0 || static_cast<std::size_t>(u) >= units.size()) {
        return 0;
    }
    return units[static_cast<std::size_t>(u)].Levels.size();
}

} // namespace

std::string LevelText(LevelId id) {
    std::string text = std::to_string(id.units);
    text += '_';
    text += std::to_string(id.level);
    return text;
}

std::optional<LevelId> ParseLevelText(std::string_view text) {
    const auto sep = text.find('_');
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    LevelId id;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [p1, e1] = std::from_chars(begin, begin + sep, id.units);
    auto [p2, e2] = std::from_chars(begin + sep + 1, end, id.level);
    // Both numbers must fill their part of the text completely: "1_2_3" fails because the second
    // number ends at the next underscore, and "3_" fails because nothing follows it.
    if (e1 != std::errc() || p1 != begin + sep || e2 != std::errc() || p2 != end || id.units < 0 ||
        id.level < 0) {
        return std::nullopt;
    }
    return id;
}

bool Exists(const std::vector<AUnits>& units, LevelId id) {
    return id.level >= 0 && static_cast<std::size_t>(id.level) < LevelCount(units, id.units);
}

bool IsLastOfChapter(const std::vector<AUnits>& units, LevelId id) {
    // Adding 1 to the level, instead of subtracting 1 from the count, avoids an unsigned wrap when
    // the chapter has no levels.
    return static_cast<std::size_t>(id.level) + 1 >= LevelCount(units, id.units);
}

LevelId After(const std::vector<AUnits>& units, LevelId id) {
    // In a chapter of 10 levels, 2_8 leads to 2_9, and 2_9 leads to 3_0.
    if (!IsLastOfChapter(units, id)) {
        return {id.units, id.level + 1};
    }
    return {id.units + 1, 0};
}

std::optional<LevelId> NextPlayable(const std::vector<AUnits>& units, LevelId id) {
    const LevelId next = After(units, id);
    // After the last level of the last chapter, After names a chapter the table lacks, so there is
    // nothing to start.
    if (!Exists(units, next)) {
        return std::nullopt;
    }
    return next;
}

PassOutcome RecordOutcome(const std::vector<AUnits>& units, LevelId played, std::string_view maxLevelPass) {
    PassOutcome out;
    out.after = After(units, played);
    const auto frontier = ParseLevelText(maxLevelPass);
    if (!frontier) {
        engine::Log::Error("UI_LevelPlay: the saved MaxLevelPass \"" + std::string(maxLevelPass) +
                           "\" is not a level text; the pass counts as a replay");
    }
    // With "0_3" saved, passing 0_3 is a first pass with bonus 1 and `after` 0_4, while passing
    // 0_2 is a replay with bonus 0. A first pass of 3_0 gives 2.
    out.firstPass = frontier && *frontier == played;
    out.bonus = out.firstPass ? (played.units == 0 ? 1 : 2) : 0;
    out.award = out.bonus == 2 ? "+2" : "+1";
    return out;
}

bool NextShown(const std::vector<AUnits>& units, LevelId id, std::int32_t isAgainGame) {
    if (!IsLastOfChapter(units, id)) {
        return true;
    }
    // A negative chapter index also counts as the last chapter; testing it first keeps it out of
    // the unsigned conversion.
    const bool lastChapter = id.units < 0 || static_cast<std::size_t>(id.units) + 1 >= units.size();
    return !lastChapter && isAgainGame != 0;
}

bool ReturnShown(LevelId id) {
    return !(id.units == 0 && id.level <= 4);
}

bool LeavesToHall(LevelId id) {
    return id.units == 0 && id.level >= 5;
}

bool HasTeachingOffer(std::int32_t units) {
    return units > 3;
}

bool LookShown(bool videoUnlocked, std::int32_t units) {
    return videoUnlocked && HasTeachingOffer(units);
}

bool TeachOfferDue(bool isPause, std::int32_t resetNum, bool videoUnlocked, std::int32_t units) {
    // Retries 1, 3 and 5 meet the odd test, so the offer skips every second retry.
    return !isPause && resetNum % 2 != 0 && !videoUnlocked && HasTeachingOffer(units);
}

} // namespace LevelPlayRules
