#pragma once

#include <cstdint>

namespace InformationCollection {

/// The analytics services an event is addressed to (flags); All reaches every adapter.
enum class IcSdkEnum : std::int32_t {
    All = 0,
    TESK = 1, ///< the maker's own service
    AppsFlyer = 2,
    FacebookAnalytics = 4,
    TalkingData = 8,
};

constexpr IcSdkEnum operator|(IcSdkEnum a, IcSdkEnum b) {
    return static_cast<IcSdkEnum>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
/// True when `set` is All or holds the flag of `one`.
constexpr bool Reaches(IcSdkEnum set, IcSdkEnum one) {
    return set == IcSdkEnum::All || (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(one)) != 0;
}

/// Currencies of purchase events.
enum class CurrencyEnum : std::int32_t {
    USD = 0,
    CNY = 1,
    EUR = 2,
};

} // namespace InformationCollection
