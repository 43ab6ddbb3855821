#pragma once

#include "game/base/CarSetting.h"
#include "game/base/GameSetting.h"
#include "game/base/Language.h"
#include "game/base/SettingFont.h"
#include "game/base/Task.h"

#include "engine/core/Fields.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// What one language brings: its car table, main settings, tasks, font and car grade names.
struct AllLanguage {
    ::CarSetting CarSetting;
    ::GameSetting GameSetting;
    Task Tasks;
    SettingFont DefaultFont;           ///< e.g. "Font/WenQuanYi Micro Hei" (see SettingFont)
    std::vector<std::string> CarGrade; ///< display names indexed by ::CarGrade

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "CarSetting", CarSetting);
        engine::Field(v, "GameSetting", GameSetting);
        engine::Field(v, "Tasks", Tasks);
        engine::Field(v, "DefaultFont", DefaultFont);
        engine::Field(v, "CarGrade", CarGrade);
    }
};

/// The per-language tuning sets (a tuning asset), indexed by Language.
struct LanguageSetting {
    static constexpr std::string_view kAssetKind = "LanguageSetting";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads and validates a JSON file of these fields, then loads each language's font; null with
    /// the file and field in `error`. A font that cannot be loaded is logged (naming the file and
    /// the field) and left empty, so texts keep their own font instead of the game not starting.
    static std::shared_ptr<LanguageSetting> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first unusable field in `error`: not one entry per language, a car grade
    /// name missing, or an unusable car table, main settings or task list (see their Validate).
    bool Validate(std::string& error) const;

    /// The entry of `language`; null when there is none.
    const AllLanguage* Of(Language language) const;

    std::vector<AllLanguage> Setting;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "Setting", Setting); }
};
