#pragma once

#include "game/data/SBase.h"

#include <cstdint>

namespace OrvelBasic::Common {

/// A persistent 32-bit integer. Create, optionally SetDef, then Init; each change is written at once.
class SInt : public SBase {
public:
    /// The cached value; never touches the storage.
    std::int32_t Value() const { return value; }
    /// Caches `v` and writes it when it differs from the cached value; no write while unbound.
    void SetValue(std::int32_t v);
    /// The default used by Read and Delete.
    std::int32_t Def() const { return def; }
    /// Changes the default only; the value and the storage stay as they are.
    void SetDef(std::int32_t v) { def = v; }

    void Write() override;
    void Read() override;
    void Delete() override;

private:
    std::int32_t value = 0;
    std::int32_t def = 0;
};

} // namespace OrvelBasic::Common
