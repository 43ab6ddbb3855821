#include "game/data/RangeNick.h"

#include "game/data/CommonTool.h"

#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/Random.h"

namespace {

// The game time at a first start is the same on every install, so the characters' seeds also
// carry this install's id: otherwise every new player gets the same name.
std::uint32_t InstallSalt() {
    const std::string& id = OrvelBasic::Common::CommonTool::GetMachineID();
    std::uint32_t salt = 0;
    for (std::size_t i = 0; i < 8 && i < id.size(); ++i) {
        const char c = id[i];
        const std::uint32_t digit =
            c >= 'a' ? static_cast<std::uint32_t>(c - 'a' + 10) : static_cast<std::uint32_t>(c - '0');
        salt = (salt << 4) | (digit & 15u);
    }
    return salt;
}

} // namespace

std::int32_t RangeNick::RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed) {
    engine::Random::InitState(seed);
    return engine::Random::Range(min, max);
}

std::string RangeNick::RangeANick(std::int32_t mix, std::int32_t max) {
    const auto lengthSeed = static_cast<std::int32_t>(engine::DateTime::Now().ticks % 100000000);
    const std::int32_t n = RangeInt(mix, max, lengthSeed);
    // The install's id reaches only the characters: later draws go on from the clock's seed.
    const engine::Random::State afterLength = engine::Random::GetState();
    const auto millis = static_cast<std::int32_t>(static_cast<double>(engine::Time::GameTime()) * 1000.0);
    const std::uint32_t salt = InstallSalt();
    std::string nick;
    for (std::int32_t i = 0; i < n; ++i) {
        // Unsigned, so the sum wraps instead of overflowing.
        const std::uint32_t seed = static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(millis) + salt;
        nick += GetASCLL(RangeInt(0, 55, static_cast<std::int32_t>(seed)));
    }
    engine::Random::SetState(afterLength);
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
        // Code 4 gives 65, 'A'; code 29 gives 90, 'Z'.
        return std::string(1, static_cast<char>(a + 61));
    }
    if (a >= 30 && a <= 55) {
        return std::string(1, static_cast<char>(a + 67));
    }
    return " ";
}
