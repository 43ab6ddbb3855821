/*
 * Caches an integer and writes it through to the bound backend on change.
 */
#include "game/data/SInt.h"

namespace OrvelBasic::Common {

void SInt::SetValue(std::int32_t v) {
    if (v == value) {
        return;
    }
    value = v;
    Write();
}

void SInt::Write() {
    if (sb) {
        sb->SetInt(key, value);
    }
}

void SInt::Read() {
    if (sb) {
        value = sb->GetInt(key, def);
    }
}

void SInt::Delete() {
    if (sb) {
        sb->Delete(key);
    }
    // Assigned directly, since SetValue could write the deleted key back.
    value = def;
}

} // namespace OrvelBasic::Common
