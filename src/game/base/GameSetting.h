#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// One sign of the tracks in one language: the maps name the sign by `Key`.
struct SignText {
    std::string Key;
    std::string Text;

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "Key", Key);
        engine::Field(v, "Text", Text);
    }
};

/// The main settings of one language (a tuning asset). Minutes, seconds and distances as named.
struct GameSetting {
    static constexpr std::string_view kAssetKind = "GameSetting";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a JSON file of these fields and validates it; null with the file and field in `error`.
    static std::shared_ptr<GameSetting> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first unusable field (named after `prefix`) in `error`: a score rate or
    /// distance of 0 (divided by), no theme colour, an empty tip list, an empty gold range.
    bool Validate(std::string& error, std::string_view prefix = "") const;

    float GradeToGold = 0;
    float KeepTime = 0;
    engine::AnimationCurve RotateMode;
    std::uint16_t DistanceToGrade = 0;
    float StartTime = 0;
    float HourglassTime = 0;
    float TimeWallPos = 0;
    float TimeWall = 0;
    std::vector<engine::Color> MapColor;
    std::int32_t RotateTipNum = 0;
    std::int32_t FlyTipNum = 0;
    std::vector<std::string> RotateTips;
    std::vector<std::string> FlyTips;
    std::vector<std::string> FAndR;
    std::string ADLoadFileTip;
    std::string WaitTip;
    std::uint16_t KeyTime = 0;
    std::uint16_t MaxKey = 0;
    std::uint16_t ADSKey = 0;
    std::uint16_t Max_ADSKey = 0;
    std::uint16_t DrawGold = 0;
    std::uint16_t GiftTime = 0;
    std::uint16_t GetGiftTime = 0;
    std::int32_t GetGoldOdds = 0;
    std::int32_t GetCarOdds = 0;
    std::int32_t GetThemeOdds = 0;
    std::int32_t MinGold = 0;
    std::int32_t MaxGold = 0;
    std::vector<SignText> Signs; ///< the texts of the tracks' signs
    std::string LockedTip;       ///< shown when a locked level is pressed

    /// The text of the sign `key` in this language, or null when there is none.
    const std::string* SignFor(std::string_view key) const {
        for (const SignText& s : Signs) {
            if (s.Key == key) {
                return &s.Text;
            }
        }
        return nullptr;
    }

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "GradeToGold", GradeToGold);
        engine::Field(v, "KeepTime", KeepTime);
        engine::Field(v, "RotateMode", RotateMode);
        engine::Field(v, "DistanceToGrade", DistanceToGrade);
        engine::Field(v, "StartTime", StartTime);
        engine::Field(v, "HourglassTime", HourglassTime);
        engine::Field(v, "TimeWallPos", TimeWallPos);
        engine::Field(v, "TimeWall", TimeWall);
        engine::Field(v, "MapColor", MapColor);
        engine::Field(v, "RotateTipNum", RotateTipNum);
        engine::Field(v, "FlyTipNum", FlyTipNum);
        engine::Field(v, "RotateTips", RotateTips);
        engine::Field(v, "FlyTips", FlyTips);
        engine::Field(v, "FAndR", FAndR);
        engine::Field(v, "ADLoadFileTip", ADLoadFileTip);
        engine::Field(v, "WaitTip", WaitTip);
        engine::Field(v, "KeyTime", KeyTime);
        engine::Field(v, "MaxKey", MaxKey);
        engine::Field(v, "ADSKey", ADSKey);
        engine::Field(v, "Max_ADSKey", Max_ADSKey);
        engine::Field(v, "DrawGold", DrawGold);
        engine::Field(v, "GiftTime", GiftTime);
        engine::Field(v, "GetGiftTime", GetGiftTime);
        engine::Field(v, "GetGoldOdds", GetGoldOdds);
        engine::Field(v, "GetCarOdds", GetCarOdds);
        engine::Field(v, "GetThemeOdds", GetThemeOdds);
        engine::Field(v, "MinGold", MinGold);
        engine::Field(v, "MaxGold", MaxGold);
        engine::Field(v, "Signs", Signs);
        engine::Field(v, "LockedTip", LockedTip);
    }
};
