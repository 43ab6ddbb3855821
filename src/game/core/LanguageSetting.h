#pragma once

#include "game/core/CarSetting.h"
#include "game/core/GameSetting.h"
#include "game/core/Task.h"
#include "game/ui/Language.h"

#include "engine/assets/Assets.h"
#include "engine/core/Fields.h"
#include "engine/render/Font.h"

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
    engine::AssetRef<engine::Font> DefaultFont;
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
    std::vector<AllLanguage> Setting;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "Setting", Setting); }
};
