/*
 * Loads the endless difficulty table and checks it through the same shared loader as the other
 * settings. Only the difficulty steps are checked; AddTimeSet passes as it is, even when empty.
 */
#include "game/base/EndlessSetting.h"

#include "game/base/SettingAsset.h"

std::shared_ptr<EndlessSetting> EndlessSetting::LoadAsset(const std::filesystem::path& file,
                                                          std::string& error) {
    return SettingAsset::Load<EndlessSetting>(
        file, error, [](const EndlessSetting& s, std::string& why) { return s.Validate(why); });
}

bool EndlessSetting::Validate(std::string& error) const {
    if (Endless.empty()) {
        error = SettingAsset::FieldError("Endless", "needs at least one difficulty step");
        return false;
    }
    for (std::size_t i = 0; i < Endless.size(); ++i) {
        // Names the step by its zero-based index, so a bad second step is reported as
        // "Endless[1].MapNum".
        const std::string at = "Endless[" + std::to_string(i) + "].";
        // The field is unsigned, so zero is the only value to refuse.
        if (Endless[i].MapNum == 0) {
            error = SettingAsset::FieldError(at + "MapNum", "must be above 0");
            return false;
        }
        if (Endless[i].MapLength == 0) {
            error = SettingAsset::FieldError(at + "MapLength", "must be above 0");
            return false;
        }
    }
    return true;
}
