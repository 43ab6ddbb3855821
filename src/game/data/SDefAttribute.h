#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace OrvelBasic::Common {

/// The default of the cell made for a record field; each constructor fills only its own kind.
struct SDefAttribute {
    explicit SDefAttribute(std::int32_t v) : intv(v) {}
    explicit SDefAttribute(float v) : floatv(v) {}
    explicit SDefAttribute(std::optional<std::string> v) : stringv(std::move(v)) {}
    explicit SDefAttribute(const char* v) : stringv(v ? std::optional<std::string>(v) : std::nullopt) {}

    const std::int32_t intv = 0;
    const float floatv = 0.0f;
    const std::optional<std::string> stringv;
};

} // namespace OrvelBasic::Common
