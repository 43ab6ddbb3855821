/*
 * Turns ranking calls into JSON messages on a shared NetMgr and routes the replies, by message sub
 * id, to handlers that parse them and call a delegate. Requests and replies are joined only by
 * those listeners, which the constructor registers and the destructor removes. NickName and
 * CountryID are the state kept between calls: they change when a request is sent and again when
 * its reply arrives.
 */
#include "game/net/RankConnect.h"

#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"
#include "game/net/NetMgr.h"

#include "engine/core/Log.h"

#include <optional>

using OrvelBasic::Common::Bytes;
using OrvelBasic::Common::CommonTool;
namespace MessageID = OrvelGame::Base::MessageID;

namespace {

// The reply as its record; nullopt (logged) when it is empty or does not parse.
template <class T>
std::optional<T> ParseReply(const Bytes* data, const char* what) {
    if (!data || data->empty()) {
        engine::Log::Warning(std::string("RankConnect: ") + what + " reply without a body ignored");
        return std::nullopt;
    }
    std::string error;
    auto record = OrvelBasic::Common::JsonMessage::Deserialize<T>(data, error);
    // Deserialize fills the error text, and the empty result is passed on, so callers need a
    // single test for both an empty body and a malformed one.
    if (!record) {
        engine::Log::Warning(std::string("RankConnect: ") + what + " reply ignored: " + error);
    }
    return record;
}

} // namespace

RankConnect::RankConnect(OrvelBasic::Common::NetMgr& net) : m_net(net) {
    // A sub id is remembered only when NetMgr accepts the listener. The listeners capture this, so
    // they must be gone before the object is.
    auto add = [this](std::uint32_t sub, OrvelBasic::Common::NetMgr::Listener listener) {
        if (m_net.RegisterListener(kGame, sub, std::move(listener))) {
            m_registered.push_back(sub);
        }
    };
    add(MessageID::SubID_RankQuest, [this](const Bytes* d) { RankQuestCallBack(d); });
    // Both world ranking replies share one handler because they have the same record; its RankType
    // field tells the receiver which ranking came back.
    add(MessageID::SubID_RacAllRecordRank, [this](const Bytes* d) { RankQuestCallBack(d); });
    add(MessageID::SubID_RankSendCountryID, [this](const Bytes* d) { CountryBack(d); });
    add(MessageID::SubID_RankSendNickName, [this](const Bytes* d) { NickNameBack(d); });
    add(MessageID::SubID_LevelRank, [this](const Bytes* d) { ARankBackData(d); });
}

RankConnect::~RankConnect() {
    // Only the keys this client holds: a refused registration belongs to someone else.
    for (std::uint32_t sub : m_registered) {
        m_net.UnRegisterListener(kGame, sub);
    }
}

void RankConnect::SendRequest(float value, ::RankType type) {
    GameRank m;
    m.KindID = GameConst::GameKind;
    m.Machine = CommonTool::GetMachineID();
    m.NickName = NickName;
    m.RankType = static_cast<std::int32_t>(type);
    m.Num = value;
    // Send is used here and Quest in the requests below, as no listener is registered for an
    // answer to this upload.
    m_net.Send(m);
}

void RankConnect::SendQuest(::RankType type) {
    PlayerRankDataQuest m;
    m.KindID = GameConst::GameKind;
    m.Machine = CommonTool::GetMachineID();
    m.rankType = static_cast<std::int32_t>(type);
    m_net.Quest(m);
}

void RankConnect::SendAllLevelRank(::RankType type) {
    PlayerRankDataQuestAll m;
    m.KindID = GameConst::GameKind;
    m.Machine = CommonTool::GetMachineID();
    m.rankType = static_cast<std::int32_t>(type);
    m_net.Quest(m);
}

void RankConnect::SendCountryID(std::int32_t countryID) {
    // Set before the reply, so the field already holds the new country while the request is under
    // way, and keeps it if no usable reply comes.
    CountryID = countryID;
    GameRankCountry m;
    m.KindID = GameConst::GameKind;
    m.Machine = CommonTool::GetMachineID();
    m.CountryID = countryID;
    m_net.Quest(m);
}

void RankConnect::SendNickname(const std::string& nickName) {
    // Score uploads made from now on carry the new name, even before the server has confirmed it.
    NickName = nickName;
    GameRankNickName m;
    m.KindID = GameConst::GameKind;
    m.Machine = CommonTool::GetMachineID();
    m.NickName = nickName;
    m_net.Quest(m);
}

void RankConnect::SendLevelRank(std::int32_t units, std::int32_t level) {
    GameShadowChapterRank m;
    m.PackageName = std::string(GameConst::PackageName);
    m.TypeID = GameConst::GameKind;
    m.Machine = CommonTool::GetMachineID();
    m.Chapter = units;
    m.Level = level;
    m_net.Quest(m);
}

void RankConnect::RankQuestCallBack(const Bytes* data) {
    if (auto list = ParseReply<GameRankList>(data, "ranking")) {
        afterGetResult(*list);
    }
}

void RankConnect::CountryBack(const Bytes* data) {
    if (auto back = ParseReply<CountryBackData>(data, "country")) {
        // The server's value replaces the one set by SendCountryID, and does so before the
        // callback runs, so code called from there reads the confirmed country.
        CountryID = back->CountryID;
        changeCountry(back->CountryID);
    }
}

void RankConnect::NickNameBack(const Bytes* data) {
    if (auto back = ParseReply<NickNameBackData>(data, "nickname")) {
        NickName = back->NickName;
        changeNickName(back->NickName);
    }
}

void RankConnect::ARankBackData(const Bytes* data) {
    // Without a receiver the reply isn't parsed at all, so a malformed one logs no warning in that
    // case.
    if (!ARankBack) {
        return;
    }
    if (auto list = ParseReply<GameShadowChapterRankList>(data, "level ranking")) {
        ARankBack(*list);
    }
}
