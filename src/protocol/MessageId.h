#pragma once

#include <cstdint>
#include <string_view>

namespace halvex::protocol {

/// A message is addressed by key = main * kMainNum + sub; the key is appended to the game-data
/// endpoint as decimal digits and leads every JSON reply as 4 little-endian bytes.
inline constexpr std::uint32_t kMainNum = 10000;

/// The message key of (main, sub).
constexpr std::uint32_t MessageKey(std::uint32_t main, std::uint32_t sub) {
    return main * kMainNum + sub;
}

/// Main and sub ids of the messages, under the names the game uses.
namespace MessageID {
inline constexpr std::uint32_t MainID_User = 1; // not used by the game
inline constexpr std::uint32_t MainID_Game = 2; // main id of every game message
inline constexpr std::uint32_t SubID_RankSend = 5;
inline constexpr std::uint32_t SubID_RankQuest = 6;
inline constexpr std::uint32_t SubID_RankSendCountryID = 7;
inline constexpr std::uint32_t SubID_RankSendNickName = 8;
inline constexpr std::uint32_t SubID_RacSend = 9;
inline constexpr std::uint32_t SubID_RacSendBack = 10;
inline constexpr std::uint32_t SubID_LevelRank = 11;
inline constexpr std::uint32_t SubID_MyLevelRank = 12; // not used by the game
inline constexpr std::uint32_t SubID_RacAllRecordRank = 13;
} // namespace MessageID

/// The full keys (main id 2).
enum class MessageKeyId : std::uint32_t {
    RankSend = 20005,          ///< upload a ranking value (JSON, no reply read by the game)
    RankQuest = 20006,         ///< ask for a ranking list (JSON)
    RankSendCountryID = 20007, ///< change the country (JSON)
    RankSendNickName = 20008,  ///< change the nickname (JSON)
    RacSend = 20009,           ///< upload a racing record (binary object stream, no byte tables)
    RacSendBack = 20010,       ///< fetch an opponent's racing run (binary object stream, no byte tables)
    LevelRank = 20011,         ///< ask for the ranking of one racing level (JSON)
    MyLevelRank = 20012,       ///< the player's own standing in one racing level (JSON; not used by the game)
    RacAllRecordRank = 20013,  ///< ask for the ranking over all racing levels (JSON)
};

static_assert(MessageKey(MessageID::MainID_Game, MessageID::SubID_RankQuest) ==
              static_cast<std::uint32_t>(MessageKeyId::RankQuest));
static_assert(MessageKey(MessageID::MainID_Game, MessageID::SubID_RacAllRecordRank) ==
              static_cast<std::uint32_t>(MessageKeyId::RacAllRecordRank));

/// True for the keys whose bodies are binary object streams sent without the byte tables.
constexpr bool IsBinaryMessage(std::uint32_t key) {
    return key == static_cast<std::uint32_t>(MessageKeyId::RacSend) ||
           key == static_cast<std::uint32_t>(MessageKeyId::RacSendBack);
}

/// The path of the game-data endpoint on the server; the key follows it as decimal digits.
inline constexpr std::string_view kGameDataPath = "/gamestatic.asmx/GameStaticData";

/// The game's number in the identity fields (`KindID`, `TypeID`) and its publishing channel.
inline constexpr std::int32_t kGameKind = 4;
inline constexpr std::int32_t kPlatform = 1;

} // namespace halvex::protocol
