/*
 * Supplies the untemplated steps of reading a tuning asset: getting the JSON object first, then,
 * once the record has taken its fields, refusing leftover members.
 */
#include "game/base/SettingAsset.h"

#include "engine/assets/JsonAsset.h"

namespace SettingAsset {

std::optional<nlohmann::json> ReadObject(const std::filesystem::path& file, std::string& error) {
    auto asset = engine::JsonAsset::LoadAsset(file, error);
    if (!asset) {
        // The file name is added only when the loader's message lacks it, so it doesn't appear
        // twice.
        if (error.find(file.string()) == std::string::npos) {
            error = file.string() + ": " + error;
        }
        return std::nullopt;
    }
    if (!asset->value().is_object()) {
        error = file.string() + ": expected a JSON object";
        return std::nullopt;
    }
    return asset->value();
}

bool CheckUnread(const std::vector<std::string>& unread, const std::string& context, std::string& error) {
    for (const std::string& path : unread) {
        // Only the part after the last dot decides: "Units._note" is let through, "Units.note" is
        // refused. A path without a dot is judged whole.
        const auto dot = path.find_last_of('.');
        const std::string_view last =
            dot == std::string::npos ? std::string_view(path) : std::string_view(path).substr(dot + 1);
        if (!last.starts_with('_')) {
            error = context + ", " + FieldError(path, "not a field of this asset");
            return false;
        }
    }
    return true;
}

std::string FieldError(std::string_view name, std::string_view what) {
    return "field \"" + std::string(name) + "\": " + std::string(what);
}

} // namespace SettingAsset
