/*
 * Loads the per-language settings and answers lookups by language. A load reads the record and
 * runs the checks, and only a record that passed them goes on to have its fonts loaded. The checks
 * make the list match the language enum one to one, so a language's value can serve as its index.
 * Font trouble is handled apart from the checks: it goes to the log and the record is still
 * returned.
 */
#include "game/base/LanguageSetting.h"

#include "game/base/SettingAsset.h"

#include "engine/core/Log.h"

#include <cstddef>

namespace {

constexpr std::size_t kLanguages = static_cast<std::size_t>(Language::Count);
// Counts the grades from 0 through UltraRare, so this holds only while UltraRare has the highest
// value and the values have no gaps.
constexpr std::size_t kCarGrades = static_cast<std::size_t>(CarGrade::UltraRare) + 1;

} // namespace

std::shared_ptr<LanguageSetting> LanguageSetting::LoadAsset(const std::filesystem::path& file,
                                                            std::string& error) {
    auto setting = SettingAsset::Load<LanguageSetting>(
        file, error, [](const LanguageSetting& s, std::string& why) { return s.Validate(why); });
    if (!setting) {
        return nullptr;
    }
    for (std::size_t i = 0; i < setting->Setting.size(); ++i) {
        std::string why;
        if (!setting->Setting[i].DefaultFont.LoadPath(why)) {
            engine::Log::Error(file.string() + ", " +
                               SettingAsset::FieldError("Setting[" + std::to_string(i) + "].DefaultFont",
                                                        "cannot load font \"" +
                                                            setting->Setting[i].DefaultFont.path +
                                                            "\": " + why));
        }
    }
    return setting;
}

bool LanguageSetting::Validate(std::string& error) const {
    if (Setting.size() != kLanguages) {
        error = SettingAsset::FieldError("Setting", "needs one entry per language (" +
                                                        std::to_string(kLanguages) + "), has " +
                                                        std::to_string(Setting.size()));
        return false;
    }
    for (std::size_t i = 0; i < Setting.size(); ++i) {
        const AllLanguage& l = Setting[i];
        const std::string at = "Setting[" + std::to_string(i) + "].";
        // The prefix grows with each nested check, so a bad task is reported as, for example,
        // "Setting[1].Tasks.AllTask[3].TaskID". The || stops at the first failure, which keeps its
        // message in `error`.
        if (!l.CarSetting.Validate(error, at + "CarSetting.") ||
            !l.GameSetting.Validate(error, at + "GameSetting.") || !l.Tasks.Validate(error, at + "Tasks.")) {
            return false;
        }
        if (l.CarGrade.size() != kCarGrades) {
            error = SettingAsset::FieldError(at + "CarGrade", "needs one name per car grade (" +
                                                                  std::to_string(kCarGrades) + "), has " +
                                                                  std::to_string(l.CarGrade.size()));
            return false;
        }
    }
    return true;
}

const AllLanguage* LanguageSetting::Of(Language language) const {
    // A negative value turns into a huge unsigned one, so the single comparison below rejects both
    // ends.
    const auto i = static_cast<std::size_t>(language);
    return i < Setting.size() ? &Setting[i] : nullptr;
}
