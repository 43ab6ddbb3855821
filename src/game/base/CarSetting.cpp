/*
 * Loads the car table and refuses one the game cannot use. LoadAsset hands Validate to the shared
 * loader as its check, and Validate stops at the first bad car, so one message is reported at a
 * time.
 */
#include "game/base/CarSetting.h"

#include "game/base/SettingAsset.h"

std::shared_ptr<CarSetting> CarSetting::LoadAsset(const std::filesystem::path& file, std::string& error) {
    return SettingAsset::Load<CarSetting>(
        file, error, [](const CarSetting& s, std::string& why) { return s.Validate(why); });
}

bool CarSetting::Validate(std::string& error, std::string_view prefix) const {
    // Car 0 is the free starting car.
    if (Players.empty()) {
        error = SettingAsset::FieldError(std::string(prefix) + "Players", "needs at least one car");
        return false;
    }
    for (std::size_t i = 0; i < Players.size(); ++i) {
        // Written as a negated comparison so that a NaN mass is refused along with zero and
        // negative ones.
        if (!(Players[i].mass > 0)) {
            error = SettingAsset::FieldError(std::string(prefix) + "Players[" + std::to_string(i) + "].mass",
                                             "must be above 0");
            return false;
        }
    }
    return true;
}
