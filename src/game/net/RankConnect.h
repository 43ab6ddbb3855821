#pragma once

#include "game/common/Delegate.h"
#include "game/net/JsonMessage.h"
#include "game/net/MessageID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvelBasic::Common {
class NetMgr;
}

/// The world rankings.
enum class RankType : std::int32_t {
    Score = 1,  ///< best endless score
    Star = 2,   ///< total level stars
    Racing = 3, ///< over all racing levels (a time in hundredths of a second)
};

/// The client of the game server's ranking service over the game controller's NetMgr: uploads
/// the best score and star total, asks for the three world rankings and the ranking of one
/// racing level, changes the nickname and the country. Replies reach the callbacks from
/// NetMgr::OnUpdate; a failed request, an empty reply or one that does not parse calls nothing.
/// Main thread only; the channel must outlive the client.
class RankConnect {
public:
    using MessageIDAttribute = OrvelBasic::Common::MessageIDAttribute;
    using JsonMessage = OrvelBasic::Common::JsonMessage;
    static constexpr std::uint32_t kGame = OrvelGame::Base::MessageID::MainID_Game;

    /// Upload of a ranking value (no reply read).
    struct GameRank : JsonMessage {
        static constexpr MessageIDAttribute kMessageID{kGame, OrvelGame::Base::MessageID::SubID_RankSend};
        std::int32_t KindID = 0;
        std::string Machine;
        std::string NickName;
        std::int32_t RankType = 0;
        float Num = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("NickName", s.NickName);
            v("RankType", s.RankType);
            v("Num", s.Num);
        }
        HALVEX_JSON_MESSAGE(GameRank)
    };
    /// Request of one world ranking.
    struct PlayerRankDataQuest : JsonMessage {
        static constexpr MessageIDAttribute kMessageID{kGame, OrvelGame::Base::MessageID::SubID_RankQuest};
        std::int32_t KindID = 0;
        std::string Machine;
        std::int32_t rankType = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("rankType", s.rankType);
        }
        HALVEX_JSON_MESSAGE(PlayerRankDataQuest)
    };
    /// Country change.
    struct GameRankCountry : JsonMessage {
        static constexpr MessageIDAttribute kMessageID{kGame,
                                                       OrvelGame::Base::MessageID::SubID_RankSendCountryID};
        std::int32_t KindID = 0;
        std::string Machine;
        std::int32_t CountryID = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("CountryID", s.CountryID);
        }
        HALVEX_JSON_MESSAGE(GameRankCountry)
    };
    /// Nickname change.
    struct GameRankNickName : JsonMessage {
        static constexpr MessageIDAttribute kMessageID{kGame,
                                                       OrvelGame::Base::MessageID::SubID_RankSendNickName};
        std::int32_t KindID = 0;
        std::string Machine;
        std::string NickName;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("NickName", s.NickName);
        }
        HALVEX_JSON_MESSAGE(GameRankNickName)
    };
    /// Request of the ranking of one racing level (chapter and level from 1).
    struct GameShadowChapterRank : JsonMessage {
        static constexpr MessageIDAttribute kMessageID{kGame, OrvelGame::Base::MessageID::SubID_LevelRank};
        std::string PackageName;
        std::int32_t TypeID = 0;
        std::string Machine;
        std::int32_t Chapter = 0;
        std::int32_t Level = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("PackageName", s.PackageName);
            v("TypeID", s.TypeID);
            v("Machine", s.Machine);
            v("Chapter", s.Chapter);
            v("Level", s.Level);
        }
        HALVEX_JSON_MESSAGE(GameShadowChapterRank)
    };
    /// Request of the ranking over all racing levels.
    struct PlayerRankDataQuestAll : JsonMessage {
        static constexpr MessageIDAttribute kMessageID{kGame,
                                                       OrvelGame::Base::MessageID::SubID_RacAllRecordRank};
        std::int32_t KindID = 0;
        std::string Machine;
        std::int32_t rankType = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("rankType", s.rankType);
        }
        HALVEX_JSON_MESSAGE(PlayerRankDataQuestAll)
    };

    /// One row of a world ranking.
    struct GameRankListInfo {
        std::int32_t Rank = 0; ///< from 1
        std::string NickName;
        float Num = 0;
        std::int32_t CountryID = 0;
        std::string Machine;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("Rank", s.Rank);
            v("NickName", s.NickName);
            v("Num", s.Num);
            v("CountryID", s.CountryID);
            v("Machine", s.Machine);
        }
    };
    /// A world ranking (replies of 20006 and 20013); a UserRank of 999 or more: not listed.
    struct GameRankList : JsonMessage {
        std::vector<GameRankListInfo> list;
        std::int32_t UserRank = 0;
        std::string UserNickName;
        float UserNum = 0;
        std::int32_t UserCountryID = 0;
        std::int32_t RankType = 0; ///< which ranking this is: 1, 2 or 3
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("list", s.list);
            v("UserRank", s.UserRank);
            v("UserNickName", s.UserNickName);
            v("UserNum", s.UserNum);
            v("UserCountryID", s.UserCountryID);
            v("RankType", s.RankType);
        }
        HALVEX_JSON_MESSAGE(GameRankList)
    };
    /// Confirmation of a country change (reply of 20007).
    struct CountryBackData : JsonMessage {
        std::int32_t KindID = 0;
        std::string Machine;
        std::int32_t CountryID = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("CountryID", s.CountryID);
        }
        HALVEX_JSON_MESSAGE(CountryBackData)
    };
    /// Confirmation of a nickname change (reply of 20008).
    struct NickNameBackData : JsonMessage {
        std::int32_t KindID = 0;
        std::string Machine;
        std::string NickName;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("KindID", s.KindID);
            v("Machine", s.Machine);
            v("NickName", s.NickName);
        }
        HALVEX_JSON_MESSAGE(NickNameBackData)
    };
    /// One row of the ranking of a racing level.
    struct GameShadowChapterListInfo {
        std::int32_t Rank = 0;
        std::string NickName;
        std::int64_t GameScore = 0; ///< hundredths of a second
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("Rank", s.Rank);
            v("NickName", s.NickName);
            v("GameScore", s.GameScore);
        }
    };
    /// The ranking of one racing level (reply of 20011); chapter and level from 1.
    struct GameShadowChapterRankList : JsonMessage {
        std::vector<GameShadowChapterListInfo> list;
        std::int32_t UserRank = 0;
        std::int64_t GameScore = 0; ///< the player's time, hundredths of a second
        std::int32_t Chapter = 0;
        std::int32_t Level = 0;
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("list", s.list);
            v("UserRank", s.UserRank);
            v("GameScore", s.GameScore);
            v("Chapter", s.Chapter);
            v("Level", s.Level);
        }
        HALVEX_JSON_MESSAGE(GameShadowChapterRankList)
    };

    /// Registers the reply listeners (keys 20006, 20013, 20007, 20008, 20011) on `net`.
    explicit RankConnect(OrvelBasic::Common::NetMgr& net);
    /// Unregisters the reply listeners it registered.
    ~RankConnect();
    RankConnect(const RankConnect&) = delete;
    RankConnect& operator=(const RankConnect&) = delete;

    /// Uploads `value` (score, star total or time) for the ranking `type`; fire-and-forget.
    void SendRequest(float value, ::RankType type);
    /// Asks for the world ranking `type` (key 20006).
    void SendQuest(::RankType type);
    /// Asks for the ranking over all racing levels (key 20013; the game sends Racing).
    void SendAllLevelRank(::RankType type);
    /// Sets CountryID at once, then asks the server to change the country.
    void SendCountryID(std::int32_t countryID);
    /// Sets NickName at once, then asks the server to change the nickname.
    void SendNickname(const std::string& nickName);
    /// Asks for the ranking of racing chapter `units`, level `level` (both from 1).
    void SendLevelRank(std::int32_t units, std::int32_t level);

    /// Reply handlers: parse the record and call the callback (when set).
    void RankQuestCallBack(const OrvelBasic::Common::Bytes* data);
    void CountryBack(const OrvelBasic::Common::Bytes* data);
    void NickNameBack(const OrvelBasic::Common::Bytes* data);
    void ARankBackData(const OrvelBasic::Common::Bytes* data);

    std::string NickName;       ///< sent with score uploads; replaced by every confirmed change
    std::int32_t CountryID = 0; ///< the country last sent or confirmed
    OrvelBasic::Common::Delegate<const GameRankList&> afterGetResult;
    OrvelBasic::Common::Delegate<std::int32_t> changeCountry;
    OrvelBasic::Common::Delegate<const std::string&> changeNickName;
    OrvelBasic::Common::Delegate<const GameShadowChapterRankList&> ARankBack;

private:
    OrvelBasic::Common::NetMgr& m_net;
    std::vector<std::uint32_t> m_registered; ///< sub ids whose listeners this client holds
};
