#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Rarity of a car, shown by the shop and the draw.
enum class CarGrade : std::uint8_t {
    Normal = 0,
    Rare = 1,
    SuperRare = 2,
    Epic = 3,
    UltraRare = 4,
};

/// How a car is obtained; only Lottery cars come from the draw and the gift.
enum class ObtainType : std::uint8_t {
    Lottery = 0,
    Task = 1,
    Box = 2,
};

/// One car of the car table: its rarity, how it is won, and its handling.
struct PlyerCar {
    CarGrade Rank = CarGrade::Normal;
    ObtainType ObType = ObtainType::Lottery;
    std::string ObContent;
    engine::Vec3 Position; ///< offset added to the start point, world units
    float mass = 0;        ///< body mass
    float MoveForce = 0;   ///< driving force on the ground
    float Drag = 0;        ///< linear drag
    float RotateForce = 0; ///< degrees turned per physics step in the air

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "Rank", Rank);
        engine::Field(v, "ObType", ObType);
        engine::Field(v, "ObContent", ObContent);
        engine::Field(v, "Position", Position);
        engine::Field(v, "mass", mass);
        engine::Field(v, "MoveForce", MoveForce);
        engine::Field(v, "Drag", Drag);
        engine::Field(v, "RotateForce", RotateForce);
    }
};

/// The car table of one language (a tuning asset); the index is the car number.
struct CarSetting {
    static constexpr std::string_view kAssetKind = "CarSetting";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a JSON file of these fields and validates it; null with the file and field in `error`.
    static std::shared_ptr<CarSetting> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first unusable field (named after `prefix`) in `error`: no car, or a car
    /// whose mass is not above 0.
    bool Validate(std::string& error, std::string_view prefix = "") const;

    std::vector<PlyerCar> Players;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "Players", Players); }
};
