#pragma once

#include "game/data/StorageBase.h"

namespace OrvelBasic::Common {

/// The storage backend over the engine's shared stored settings (engine::SettingsStore::Shared()).
/// While there is no shared store every operation logs an error and does nothing (reads give `def`).
class SettingsStorage : public StorageBase {
public:
    void SetInt(std::string_view key, std::int32_t v) override;
    void SetFloat(std::string_view key, float v) override;
    void SetSrting(std::string_view key, std::string_view v) override;
    std::int32_t GetInt(std::string_view key, std::int32_t def) const override;
    float GetFloat(std::string_view key, float def) const override;
    std::optional<std::string> GetSrting(std::string_view key,
                                         const std::optional<std::string>& def) const override;
    /// Deletes only when the store holds the key.
    void Delete(std::string_view key) override;
    void Save() override;
};

} // namespace OrvelBasic::Common
