/*
 * Loads a task catalogue and checks that its numbering follows the list order.
 */
#include "game/base/Task.h"

#include "game/base/SettingAsset.h"

std::shared_ptr<Task> Task::LoadAsset(const std::filesystem::path& file, std::string& error) {
    return SettingAsset::Load<Task>(file, error,
                                    [](const Task& s, std::string& why) { return s.Validate(why); });
}

bool Task::Validate(std::string& error, std::string_view prefix) const {
    for (std::size_t i = 0; i < AllTask.size(); ++i) {
        // This rules out gaps, duplicates and reordering in one comparison: IDs 0, 1, 1 fail at
        // index 2. An empty catalogue passes.
        if (AllTask[i].TaskID != static_cast<std::int32_t>(i)) {
            error =
                SettingAsset::FieldError(std::string(prefix) + "AllTask[" + std::to_string(i) + "].TaskID",
                                         "must equal the task's index " + std::to_string(i) + ", is " +
                                             std::to_string(AllTask[i].TaskID));
            return false;
        }
    }
    return true;
}
