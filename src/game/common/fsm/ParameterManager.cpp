/*
 * Stores named integers and booleans in two separate maps, so one name can exist in both with
 * unrelated values. Add keeps a value that is already there, while Set overwrites it or creates
 * the entry. Reading an unknown name logs a warning and returns a default.
 */
#include "game/common/fsm/ParameterManager.h"

#include "engine/core/Log.h"

namespace OrvelBasic::FSM {

ParameterManager& ParameterManager::Instance() {
    static ParameterManager instance;
    return instance;
}

bool ParameterManager::AddInt(const std::string& name, std::int32_t value) {
    // emplace leaves an existing entry untouched and reports false in `second`.
    return intParameter.emplace(name, value).second;
}

bool ParameterManager::RemoveInt(const std::string& name) {
    return intParameter.erase(name) > 0;
}

std::int32_t ParameterManager::GetInt(const std::string& name) const {
    auto it = intParameter.find(name);
    if (it == intParameter.end()) {
        engine::Log::Warning("no int parameter " + name);
        // The fallback is returned without being stored, so each later read of the missing name
        // warns again.
        return 0;
    }
    return it->second;
}

void ParameterManager::SetInt(const std::string& name, std::int32_t value) {
    intParameter[name] = value;
}

bool ParameterManager::AddBool(const std::string& name, bool value) {
    return boolParameter.emplace(name, value).second;
}

bool ParameterManager::RemoveBool(const std::string& name) {
    return boolParameter.erase(name) > 0;
}

bool ParameterManager::GetBool(const std::string& name) const {
    auto it = boolParameter.find(name);
    if (it == boolParameter.end()) {
        engine::Log::Warning("no bool parameter " + name);
        return false;
    }
    return it->second;
}

void ParameterManager::SetBool(const std::string& name, bool value) {
    boolParameter[name] = value;
}

} // namespace OrvelBasic::FSM
