#pragma once

#include <cstdint>

namespace engine {

/// The one shared random generator of the game (xorshift128). Seeding it with InitState gives
/// the same sequence on every machine and build. Main thread only.
class Random {
public:
    /// Restarts the sequence from `seed`.
    static void InitState(std::int32_t seed);
    /// An integer in [min, max); min when they are equal; (max, min] when max < min.
    static std::int32_t Range(std::int32_t min, std::int32_t max);
    /// A float in [min, max] (either order).
    static float Range(float min, float max);
    /// A float in [0, 1], both ends included.
    static float Value();
    /// The next raw 32-bit number.
    static std::uint32_t NextUInt();

    struct State {
        std::uint32_t x, y, z, w;
    };
    static State GetState();
    static void SetState(State s);
};

} // namespace engine
