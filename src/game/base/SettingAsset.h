#pragma once

#include "engine/assets/JsonFieldReader.h"
#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How the tuning assets are read: one JSON object per file whose members are exactly the
/// record's fields (lists as arrays, nested records as objects). Members whose name starts with
/// "_" are notes for people and are skipped; any other member the record does not have is an
/// error, so a misspelt field never leaves a value at zero unnoticed.
namespace SettingAsset {

/// Checks a record once it is read; false with the reason (naming the field) in `error`.
template <class T>
using Check = std::function<bool(const T&, std::string&)>;

/// The JSON object of the tuning file `file`; nullopt with "<file>: <reason>" in `error`.
std::optional<nlohmann::json> ReadObject(const std::filesystem::path& file, std::string& error);

/// False with "<context>, field \"x\": not a field of this asset" for the first member nobody read
/// (notes starting with "_" excepted).
bool CheckUnread(const std::vector<std::string>& unread, const std::string& context, std::string& error);

/// Reads `file` into a new T (fields absent from the file keep their defaults) and runs `check`;
/// null with a reason naming the file and the field in `error`. Asset slots keep their paths and
/// are not loaded here.
template <engine::FieldRecord T>
std::shared_ptr<T> Load(const std::filesystem::path& file, std::string& error, const Check<T>& check = {}) {
    auto json = ReadObject(file, error);
    if (!json) {
        return nullptr;
    }
    auto record = std::make_shared<T>();
    engine::JsonReadOptions options;
    options.loadAssets = false;
    const std::string context = file.string();
    engine::JsonFieldReader reader(*json, context, options);
    record->VisitFields(reader);
    if (reader.Failed()) {
        error = reader.Error();
        return nullptr;
    }
    if (!CheckUnread(reader.UnreadFields(), context, error)) {
        return nullptr;
    }
    if (check) {
        std::string why;
        if (!check(*record, why)) {
            error = context + ", " + why;
            return nullptr;
        }
    }
    return record;
}

/// "field \"<name>\": <what>", the form of every check failure.
std::string FieldError(std::string_view name, std::string_view what);

} // namespace SettingAsset
