#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace OrvelBasic::FSM {

/// The global store of named integer and boolean parameters that transition conditions read.
/// Main thread only.
class ParameterManager {
public:
    /// The instance, created on first use.
    static ParameterManager& Instance();

    /// Adds `name` with `value`; false (the old value kept) when it exists.
    bool AddInt(const std::string& name, std::int32_t value = 0);
    /// Removes `name`; false when it does not exist.
    bool RemoveInt(const std::string& name);
    /// The value of `name`; 0 (and a warning) when it does not exist.
    std::int32_t GetInt(const std::string& name) const;
    /// Sets `name`, adding it when it does not exist.
    void SetInt(const std::string& name, std::int32_t value);

    bool AddBool(const std::string& name, bool value = false);
    bool RemoveBool(const std::string& name);
    /// The value of `name`; false (and a warning) when it does not exist.
    bool GetBool(const std::string& name) const;
    void SetBool(const std::string& name, bool value);

private:
    ParameterManager() = default;

    std::unordered_map<std::string, std::int32_t> intParameter;
    std::unordered_map<std::string, bool> boolParameter;
};

} // namespace OrvelBasic::FSM
