#pragma once

#include "engine/core/Fields.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// An endless difficulty step; its pieces lie in "AllMaps/Endless/Map{step}".
struct Endless {
    std::uint16_t MapNum = 0;    ///< distinct pieces in the step's folder
    std::int32_t Grade = 0;      ///< score above which the next step begins
    std::uint16_t MapLength = 0; ///< length of one shuffled sequence of pieces

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "MapNum", MapNum);
        engine::Field(v, "Grade", Grade);
        engine::Field(v, "MapLength", MapLength);
    }
};

/// One row of the time wall's jump table.
struct AddTimeSetting {
    std::uint32_t AllDistance = 0; ///< distance from which this row applies
    std::uint32_t Distance = 0;    ///< how far the wall moves ahead when reached

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "AllDistance", AllDistance);
        engine::Field(v, "Distance", Distance);
    }
};

/// The endless difficulty steps and the time wall table (a tuning asset).
struct EndlessSetting {
    static constexpr std::string_view kAssetKind = "EndlessSetting";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a JSON file of these fields and validates it; null with the file and field in `error`.
    static std::shared_ptr<EndlessSetting> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first unusable field in `error`: no difficulty step, or a step without
    /// pieces or with an empty sequence.
    bool Validate(std::string& error) const;

    std::vector<::Endless> Endless;
    std::vector<AddTimeSetting> AddTimeSet;

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "Endless", Endless);
        engine::Field(v, "AddTimeSet", AddTimeSet);
    }
};
