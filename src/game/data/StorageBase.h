#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OrvelBasic::Common {

/// A key/value storage backend for persistent cells. Integers, floats and strings share one key
/// space: a key names one value of one kind. Writes may stay in memory until Save().
class StorageBase {
public:
    /// Stores integer `v` under `key`.
    virtual void SetInt(std::string_view key, std::int32_t v) = 0;
    /// Stores float `v` under `key`.
    virtual void SetFloat(std::string_view key, float v) = 0;
    /// Stores text `v` under `key`.
    virtual void SetSrting(std::string_view key, std::string_view v) = 0;
    /// The integer under `key`, or `def` when no integer is stored under it.
    virtual std::int32_t GetInt(std::string_view key, std::int32_t def) const = 0;
    /// The float under `key`, or `def` when no float is stored under it.
    virtual float GetFloat(std::string_view key, float def) const = 0;
    /// The text under `key`, or `def` (which may be null) when no text is stored under it.
    virtual std::optional<std::string> GetSrting(std::string_view key,
                                                 const std::optional<std::string>& def) const = 0;
    /// Removes the value under `key`; nothing when absent.
    virtual void Delete(std::string_view key) = 0;
    /// Makes every value written so far durable.
    virtual void Save() = 0;

    virtual ~StorageBase() = default;
};

} // namespace OrvelBasic::Common
