#pragma once

#include "game/base/Task.h"

#include "engine/core/Fields.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A chapter's star gift box.
struct AGift {
    std::uint8_t NeedStar = 0; ///< stars of the chapter needed to open it
    TaskAward Type = TaskAward::Gold;
    std::uint8_t NumOrID = 0; ///< gold amount, or the car or theme number

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "NeedStar", NeedStar);
        engine::Field(v, "Type", Type);
        engine::Field(v, "NumOrID", NumOrID);
    }
};

/// A level or racing level: pieces 0..MapNum-1 of its folder and the car's start height.
struct ALevelMap {
    std::uint8_t MapNum = 0;
    std::uint8_t StarPosY = 0;

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "MapNum", MapNum);
        engine::Field(v, "StarPosY", StarPosY);
    }
};

/// A level chapter.
struct AUnits {
    std::vector<AGift> Gifts;
    std::vector<ALevelMap> Levels;

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "Gifts", Gifts);
        engine::Field(v, "Levels", Levels);
    }
};

/// The level chapters (a tuning asset).
struct LevelSetting {
    static constexpr std::string_view kAssetKind = "LevelSetting";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a JSON file of these fields and validates it; null with the file and field in `error`.
    static std::shared_ptr<LevelSetting> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first level without map pieces (MapNum 0) in `error`.
    bool Validate(std::string& error) const;

    std::vector<AUnits> Units;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "Units", Units); }
};

/// A racing chapter.
struct ARacUnits {
    std::vector<ALevelMap> Levels;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "Levels", Levels); }
};

/// The racing chapters (a tuning asset).
struct RacingSetting {
    static constexpr std::string_view kAssetKind = "RacingSetting";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a JSON file of these fields and validates it; null with the file and field in `error`.
    static std::shared_ptr<RacingSetting> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first racing level without map pieces (MapNum 0) in `error`.
    bool Validate(std::string& error) const;

    std::vector<ARacUnits> Racing;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "Racing", Racing); }
};
