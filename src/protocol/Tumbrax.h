#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The racing-record classes exchanged as binary object streams (see Nrbf.h). Field names, types and
// order are the wire contract: the stream names every member and the reader matches them by name.
// A string member that arrives as null reads as an empty string; a null element of a frame array
// reads as a zero frame (keeping the positions of the others).
namespace Tumbrax {

/// One recorded frame: X, Y in hundredths of a unit, R in tenths of a degree.
struct AFrameDate {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t R = 0;

    bool operator==(const AFrameDate&) const = default;
};

/// An uploaded racing run (key 20009). `by` is null (nullopt) when only the time is sent.
struct GameShadow {
    std::string PackageName;
    std::string Machine;
    std::int32_t TypeID = 0;
    std::int32_t CarID = 0;
    std::int32_t Chapter = 0;
    std::int32_t Level = 0;
    std::int64_t GameScore = 0;
    std::optional<std::vector<AFrameDate>> by;

    bool operator==(const GameShadow&) const = default;
};

/// A request for the opponent run of one racing level (key 20010).
struct GameShadowRequest {
    std::string PackageName;
    std::string Machine;
    std::int32_t Chapter = 0;
    std::int32_t Level = 0;

    bool operator==(const GameShadowRequest&) const = default;
};

/// A downloaded opponent run (reply of 20010).
struct GameShadowRequestList {
    std::int32_t Rank = 0;
    std::int32_t Chapter = 0;
    std::int32_t Level = 0;
    std::int32_t CarID = 0;
    std::optional<std::vector<AFrameDate>> by;

    bool operator==(const GameShadowRequestList&) const = default;
};

/// The player's standing in one racing level (reply of 20009).
struct GameUserChapterRankInfo {
    std::int32_t UserRank = 0;
    std::int64_t GameScore = 0;
    std::int32_t Chapter = 0;
    std::int32_t Level = 0;

    bool operator==(const GameUserChapterRankInfo&) const = default;
};

} // namespace Tumbrax
