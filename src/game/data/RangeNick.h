#pragma once

#include <cstdint>
#include <string>

/// Random nicknames for a first play.
class RangeNick {
public:
    RangeNick() = delete;

    /// Re-seeds the shared random generator with `seed` and returns a uniform integer in
    /// [min, max) (GameMain::RangeInt).
    static std::int32_t RangeInt(std::int32_t min, std::int32_t max, std::int32_t seed);

    /// A nickname of RangeInt(mix, max) characters (so mix .. max - 1), each
    /// GetASCLL(RangeInt(0, 55)). Seeds: the length from the date-time ticks now modulo 10^8,
    /// character i from i + the game time in milliseconds + a number from the machine id, so
    /// installs differ. Leaves the shared random generator as the length's draw left it.
    static std::string RangeANick(std::int32_t mix, std::int32_t max);

    /// The character of code `a`: 0 "*", 1 ".", 2..29 the code a + 61 ("?", "@", "A".."Z"),
    /// 30..55 the code a + 67 ("a".."z"), anything else a blank.
    static std::string GetASCLL(std::int32_t a);
};
