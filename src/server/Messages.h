#pragma once

#include "server/Storage.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// The JSON records of the ranking messages as the server reads and writes them. Requests are read
// by member name (unknown members ignored); replies carry the members in the order the game's
// records declare them.
namespace halvex::server {

/// Parses a body that must be one JSON object; false with `why` set when it is not valid JSON, not
/// an object, or an object (at any depth) names a member twice, which readers would take differently.
bool ParseObject(std::string_view text, nlohmann::json& out, std::string& why);

/// 20005 `GameRank`: KindID, Machine, NickName, RankType, Num.
struct RankUpload {
    std::string machine;
    std::string nickName; ///< may be empty
    RankType type = RankType::Score;
    double num = 0.0;
};

/// 20006 `PlayerRankDataQuest` and 20013 `PlayerRankDataQuestAll`: KindID, Machine, rankType.
struct RankQuery {
    std::string machine;
    RankType type = RankType::Score;
};

/// 20007 `GameRankCountry`: KindID, Machine, CountryID.
struct CountryChange {
    std::string machine;
    std::int32_t countryId = 0;
};

/// 20008 `GameRankNickName`: KindID, Machine, NickName.
struct NickNameChange {
    std::string machine;
    std::string nickName;
};

/// 20011 `GameShadowChapterRank` (and 20012): PackageName, TypeID, Machine, Chapter, Level.
struct LevelQuery {
    std::string machine;
    std::int32_t chapter = 0;
    std::int32_t level = 0;
};

/// Each parser checks the JSON shape, the member types, the game number and the values (machine
/// id, nickname, ranges); false with `why` set otherwise. Nicknames come back trimmed.
bool ParseRankUpload(std::string_view json, RankUpload& out, std::string& why);
bool ParseRankQuery(std::string_view json, RankQuery& out, std::string& why);
bool ParseCountryChange(std::string_view json, CountryChange& out, std::string& why);
bool ParseNickNameChange(std::string_view json, NickNameChange& out, std::string& why);
bool ParseLevelQuery(std::string_view json, LevelQuery& out, std::string& why);

/// `GameRankList`: list (Rank, NickName, Num, CountryID, Machine), UserRank, UserNickName, UserNum,
/// UserCountryID, RankType. Other players' machine ids are not given out (they are the players'
/// only credential); a row of the asking player carries its own. A player without an entry has
/// UserRank 999.
std::string RankListJson(const RankPage& page, RankType type);
/// `CountryBackData`: KindID, Machine, CountryID.
std::string CountryBackJson(std::string_view machine, std::int32_t countryId);
/// `NickNameBackData`: KindID, Machine, NickName.
std::string NickNameBackJson(std::string_view machine, std::string_view nickName);
/// `GameShadowChapterRankList`: list (Rank, NickName, GameScore), UserRank, GameScore, Chapter, Level.
std::string LevelRankListJson(const LevelPage& page, std::int32_t chapter, std::int32_t level);
/// The player's standing in one level (20012): UserRank, GameScore, Chapter, Level.
std::string MyLevelRankJson(const LevelPage& page, std::int32_t chapter, std::int32_t level);
/// The answer to a score upload (not read by the game): KindID, Machine, RankType, Num (the best).
std::string RankUploadBackJson(std::string_view machine, RankType type, double best);

} // namespace halvex::server
