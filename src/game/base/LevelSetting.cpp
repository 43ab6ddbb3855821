/*
 * Loads the two chapter assets, ordinary levels and racing levels, which share one rule for their
 * levels. Each load hands its own check to the common reader, and that check walks the chapters in
 * order and stops at the first bad level.
 */
#include "game/base/LevelSetting.h"

#include "game/base/SettingAsset.h"

namespace {

// `at` is the chapter's path with its trailing dot: "Units[2]." and level 4 give
// "Units[2].Levels[4].MapNum". An empty list passes.
bool CheckLevels(const std::vector<ALevelMap>& levels, const std::string& at, std::string& error) {
    for (std::size_t l = 0; l < levels.size(); ++l) {
        // MapNum is unsigned, so 0 is the only value to refuse; a level's pieces run from 0 to
        // MapNum-1 and 0 would leave it none.
        if (levels[l].MapNum == 0) {
            error =
                SettingAsset::FieldError(at + "Levels[" + std::to_string(l) + "].MapNum", "must be above 0");
            return false;
        }
    }
    return true;
}

} // namespace

std::shared_ptr<LevelSetting> LevelSetting::LoadAsset(const std::filesystem::path& file, std::string& error) {
    return SettingAsset::Load<LevelSetting>(
        file, error, [](const LevelSetting& s, std::string& why) { return s.Validate(why); });
}

bool LevelSetting::Validate(std::string& error) const {
    for (std::size_t u = 0; u < Units.size(); ++u) {
        if (!CheckLevels(Units[u].Levels, "Units[" + std::to_string(u) + "].", error)) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<RacingSetting> RacingSetting::LoadAsset(const std::filesystem::path& file,
                                                        std::string& error) {
    return SettingAsset::Load<RacingSetting>(
        file, error, [](const RacingSetting& s, std::string& why) { return s.Validate(why); });
}

bool RacingSetting::Validate(std::string& error) const {
    for (std::size_t u = 0; u < Racing.size(); ++u) {
        if (!CheckLevels(Racing[u].Levels, "Racing[" + std::to_string(u) + "].", error)) {
            return false;
        }
    }
    return true;
}
