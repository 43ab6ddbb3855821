/*
 * Caches a float and passes changes through to the bound backend.
 */
#include "game/data/SFloat.h"

namespace OrvelBasic::Common {

void SFloat::SetValue(float v) {
    // NaN never equals itself, so setting NaN writes every time.
    if (v == value) {
        return;
    }
    value = v;
    Write();
}

void SFloat::Write() {
    if (sb) {
        sb->SetFloat(key, value);
    }
}

void SFloat::Read() {
    if (sb) {
        value = sb->GetFloat(key, def);
    }
}

void SFloat::Delete() {
    if (sb) {
        sb->Delete(key);
    }
    value = def;
}

} // namespace OrvelBasic::Common
