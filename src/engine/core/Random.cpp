/*
 * Keeps one lazily created four-word xorshift state that every draw advances, so the order of all
 * calls decides each result and a saved state replays the sequence.
 */
#include "engine/core/Random.h"

#include <chrono>

namespace engine {
namespace {

Random::State Seeded(std::uint32_t seed) {
    // Each word follows from the previous one by the Mersenne Twister initialiser.
    Random::State s{};
    s.x = seed;
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    return s;
}

Random::State& Current() {
    // Seeded from the clock on first use, so runs differ until InitState or SetState is called.
    static Random::State state =
        Seeded(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return state;
}

} // namespace

void Random::InitState(std::int32_t seed) {
    Current() = Seeded(static_cast<std::uint32_t>(seed));
}

std::uint32_t Random::NextUInt() {
    State& s = Current();
    // This needs a state that is not all zero, since zeros would only give zeros.
    std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

std::int32_t Random::Range(std::int32_t min, std::int32_t max) {
    if (min == max) {
        return min;
    }
    if (min < max) {
        // 64 bits keep the span from overflowing: the full int range spans 4294967295.
        auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
        return static_cast<std::int32_t>(min + static_cast<std::int64_t>(NextUInt() % span));
    }
    // Counts down from min: Range(5, 2) has span 3 and gives 5, 4 or 3.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(min) - max);
    return static_cast<std::int32_t>(min - static_cast<std::int64_t>(NextUInt() % span));
}

float Random::Value() {
    // 23 bits convert to float exactly, so both 0 and 1 can occur.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float min, float max) {
    float t = Value();
    return min + (max - min) * t;
}

Random::State Random::GetState() {
    return Current();
}
void Random::SetState(State s) {
    Current() = s;
}

} // namespace engine
