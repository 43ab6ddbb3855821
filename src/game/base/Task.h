#pragma once

#include "engine/core/Fields.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Kinds of prize of tasks, chapter gifts and the award pop-up.
enum class TaskAward : std::int32_t {
    Gold = 0,
    Car = 1,
    Theme = 2,
};

/// The rule of a task: what is measured (grade, distance, turns, flight) and how (once, in a row,
/// summed over the last runs, within a range).
enum class TaskType : std::int32_t {
    Grade = 0,
    Run = 1,
    Rotate = 2,
    Fly = 3,
    Draw = 4,
    Con_Grade = 5,
    Con_Run = 6,
    Con_Rotate = 7,
    Con_Fly = 8,
    Add_Grade = 9,
    Add_Run = 10,
    Add_Rotate = 11,
    Add_Fly = 12,
    Rng_Grade = 13,
    Rng_Run = 14,
    Rng_Rotate = 15,
    Rng_Fly = 16,
};

/// One task of the catalogue; `TaskID` equals its index in the list.
struct ATask {
    std::int32_t TaskID = 0;
    ::TaskType TaskType = ::TaskType::Grade;
    std::string TaskContent;
    std::int32_t TaskNum = 0;
    std::int32_t TaskNum1 = 0;
    std::int32_t TaskNum2 = 0;
    ::TaskAward AwardType = ::TaskAward::Gold;
    std::int32_t TaskAward = 0;

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "TaskID", TaskID);
        engine::Field(v, "TaskType", TaskType);
        engine::Field(v, "TaskContent", TaskContent);
        engine::Field(v, "TaskNum", TaskNum);
        engine::Field(v, "TaskNum1", TaskNum1);
        engine::Field(v, "TaskNum2", TaskNum2);
        engine::Field(v, "AwardType", AwardType);
        engine::Field(v, "TaskAward", TaskAward);
    }
};

/// The task catalogue of one language (a tuning asset).
struct Task {
    static constexpr std::string_view kAssetKind = "Task";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads a JSON file of these fields and validates it; null with the file and field in `error`.
    static std::shared_ptr<Task> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// False with the first task whose TaskID is not its list index (the next task is found by
    /// TaskID + 1), named after `prefix`, in `error`.
    bool Validate(std::string& error, std::string_view prefix = "") const;

    std::vector<ATask> AllTask;

    void VisitFields(engine::FieldVisitor& v) { engine::Field(v, "AllTask", AllTask); }
};
