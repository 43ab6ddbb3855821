/*
 * Loads the main settings and refuses values the game cannot run with. Validate goes through the
 * fields in a fixed order and stops at the first bad one, so a file with several mistakes reports
 * them one load at a time. Fields without a check here are accepted as read.
 */
#include "game/base/GameSetting.h"

#include "game/base/SettingAsset.h"

std::shared_ptr<GameSetting> GameSetting::LoadAsset(const std::filesystem::path& file, std::string& error) {
    return SettingAsset::Load<GameSetting>(
        file, error, [](const GameSetting& s, std::string& why) { return s.Validate(why); });
}

bool GameSetting::Validate(std::string& error, std::string_view prefix) const {
    // Fills in the message and returns false, so each check can report and leave in a single
    // return; the prefix goes before the field name to tell where the settings are nested.
    auto fail = [&](std::string_view field, std::string_view what) {
        error = SettingAsset::FieldError(std::string(prefix) + std::string(field), what);
        return false;
    };
    // Both are divisors of the endless score.
    if (!(GradeToGold > 0)) {
        return fail("GradeToGold", "must be above 0");
    }
    if (DistanceToGrade == 0) {
        return fail("DistanceToGrade", "must be above 0");
    }
    // The negated form refuses NaN as well, which a plain "<= 0" test would let through.
    if (!(StartTime > 0)) {
        return fail("StartTime", "must be above 0");
    }
    if (RotateMode.length() < 2) {
        return fail("RotateMode", "needs at least two keys");
    }
    // Theme 0 is the free starting theme, so there is always at least one colour.
    if (MapColor.empty()) {
        return fail("MapColor", "needs at least one colour");
    }
    if (RotateTips.empty()) {
        return fail("RotateTips", "needs at least one text");
    }
    if (FlyTips.empty()) {
        return fail("FlyTips", "needs at least one text");
    }
    if (FAndR.empty()) {
        return fail("FAndR", "needs at least one text");
    }
    if (KeyTime == 0) {
        return fail("KeyTime", "must be above 0");
    }
    if (GiftTime == 0) {
        return fail("GiftTime", "must be above 0");
    }
    if (GetGoldOdds <= 0) {
        return fail("GetGoldOdds", "must be above 0 (gold is the prize that is always possible)");
    }
    // Zero is accepted here and for the theme odds, unlike for gold.
    if (GetCarOdds < 0) {
        return fail("GetCarOdds", "must not be negative");
    }
    if (GetThemeOdds < 0) {
        return fail("GetThemeOdds", "must not be negative");
    }
    // The gold prize is drawn from [MinGold, MaxGold).
    if (MaxGold <= MinGold) {
        // The upper end is excluded, so equal bounds leave nothing to draw: 10 and 10 is refused,
        // while 10 and 11 always gives 10.
        return fail("MaxGold", "must be above MinGold");
    }
    return true;
}
