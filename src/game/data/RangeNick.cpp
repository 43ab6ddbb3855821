#include "game/data/RangeNick.h"

#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/Random.h"

std::int32_t RangeNick::RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed) {
    engine::Random::InitState(seed);
    return engine::Random::Range(min, max);
}

std::string RangeNick::RangeANick(std::int32_t mix, std::int32_t max) {
    const auto lengthSeed = static_cast<std::int32_t>(engine::DateTime::Now().ticks % 100000000);
    const std::int32_t n = RangeInt(mix, max, lengthSeed);
    const auto millis = static_cast<std::int32_t>(static_cast<double>(engine::Time::GameTime()) * 1000.0);
    std::string nick;
    for (std::int32_t i = 0; i < n; ++i) {
        nick += GetASCLL(RangeInt(0, 55, i + millis));
    }
    return nick;
}

std::string RangeNick::GetASCLL(std::int32_t a) {
    if (a == 0) {
        return "*";
    }
    if (a == 1) {
        return ".";
    }
    if (a >= 2 && a <= 29) {
        return std::string(1, static_cast<char>(a + 61));
    }
    if (a >= 30 && a <= 55) {
        return std::string(1, static_cast<char>(a + 67));
    }
    return " ";
}
