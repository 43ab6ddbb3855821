#pragma once

#include "game/data/SBase.h"

namespace OrvelBasic::Common {

/// A persistent 32-bit float. Create, optionally SetDef, then Init; each change is written at once.
class SFloat : public SBase {
public:
    /// The cached value; never touches the storage.
    float Value() const { return value; }
    /// Caches `v` and writes it when it differs (==) from the cached value; no write while unbound.
    void SetValue(float v);
    /// The default used by Read and Delete.
    float Def() const { return def; }
    /// Changes the default only; the value and the storage stay as they are.
    void SetDef(float v) { def = v; }

    void Write() override;
    void Read() override;
    void Delete() override;

private:
    float value = 0.0f;
    float def = 0.0f;
};

} // namespace OrvelBasic::Common
