#pragma once

#include <cstdint>
#include <string>

/// Which recorded run a record file holds.
enum class RecordType : std::int32_t {
    MyMax = 0,      ///< the player's best run of a racing level
    Target = 1,     ///< the downloaded run to beat
    TeachVideo = 2, ///< a teaching run shipped with the game
};

/// The enumerator's name ("MyMax", ...), or the number for a value outside the enumeration.
inline std::string RecordTypeName(RecordType type) {
    switch (type) {
    case RecordType::MyMax:
        return "MyMax";
    case RecordType::Target:
        return "Target";
    case RecordType::TeachVideo:
        return "TeachVideo";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}
