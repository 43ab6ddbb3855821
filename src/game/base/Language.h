#pragma once

#include <cstdint>

/// The languages the game ships in. Every per-language array has Count entries, indexed by the value.
enum class Language : std::int32_t {
    Chinese = 0,
    English = 1,
    Count = 2,
};

/// What a LanguageCtrl localises.
enum class LanguageChange : std::int32_t {
    Text = 0,
    Image = 1,
};
