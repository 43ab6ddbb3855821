#pragma once

#include "game/data/SBase.h"

#include <optional>
#include <string>
#include <utility>

namespace OrvelBasic::Common {

/// A persistent text that may be null. Create, optionally SetDef, then Init; each change is
/// written at once. A null value is stored as the absence of the key, so it reads back as Def.
class SString : public SBase {
public:
    /// The cached value (null until something is read or set); never touches the storage.
    const std::optional<std::string>& Value() const { return value; }
    /// Caches `v` and writes it when it differs by content from the cached value; no write while unbound.
    void SetValue(std::optional<std::string> v);
    /// The default used by Read and Delete (null unless set).
    const std::optional<std::string>& Def() const { return def; }
    /// Changes the default only; the value and the storage stay as they are.
    void SetDef(std::optional<std::string> v) { def = std::move(v); }

    void Write() override;
    void Read() override;
    void Delete() override;

private:
    std::optional<std::string> value;
    std::optional<std::string> def;
};

} // namespace OrvelBasic::Common
