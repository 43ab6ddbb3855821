#include "game/data/SString.h"

#include <utility>

namespace OrvelBasic::Common {

void SString::SetValue(std::optional<std::string> v) {
    if (v == value) {
        return;
    }
    value = std::move(v);
    Write();
}

void SString::Write() {
    if (!sb) {
        return;
    }
    // Backends hold no null text: the absence of the key stands for it.
    if (value) {
        sb->SetSrting(key, *value);
    } else {
        sb->Delete(key);
    }
}

void SString::Read() {
    if (sb) {
        value = sb->GetSrting(key, def);
    }
}

void SString::Delete() {
    if (sb) {
        sb->Delete(key);
    }
    value = def;
}

} // namespace OrvelBasic::Common
