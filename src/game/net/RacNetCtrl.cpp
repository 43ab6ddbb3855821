/*
 * Exchanges racing runs with the game server as binary object streams, one POST per request.
 * SendRacRecord and GetRacRecord fill a Tumbrax record, send it and bind their own reply handler,
 * so a reply needs no key to find its way. The channel calls SendBack or RacRecordBack from
 * OnUpdate, and these raise SendInfoBack or RecordBack once the reply has been decoded.
 */
#include "game/net/RacNetCtrl.h"

#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"
#include "protocol/MessageId.h"
#include "protocol/Nrbf.h"

#include "engine/core/Log.h"

using OrvelBasic::Common::Bytes;
namespace protocol = halvex::protocol;

RacNetCtrl::RacNetCtrl(std::string url, OrvelBasic::Common::WebChannel::Options options)
    : m_web(std::make_unique<OrvelBasic::Common::WebChannel>(options)), m_url(std::move(url)) {}

bool RacNetCtrl::Online() const {
    // Without a game server address online services are off: nothing is sent.
    return !m_url.empty();
}

// The reply lambdas are called from inside this call, so listeners run on the caller's stack.
void RacNetCtrl::OnUpdate() {
    m_web->OnUpdate();
}

void RacNetCtrl::SendRacRecord(std::int32_t units, std::int32_t level, std::int32_t carId, std::int64_t time,
                               std::optional<std::vector<Tumbrax::AFrameDate>> af) {
    if (!Online()) {
        return;
    }
    Tumbrax::GameShadow shadow;
    shadow.PackageName = std::string(GameConst::PackageName);
    shadow.Machine = OrvelBasic::Common::CommonTool::GetMachineID();
    shadow.TypeID = GameConst::GameKind;
    shadow.CarID = carId;
    shadow.Chapter = units;
    shadow.Level = level;
    shadow.GameScore = time;
    shadow.by = std::move(af);
    const auto key =
        protocol::MessageKey(protocol::MessageID::MainID_Game, protocol::MessageID::SubID_RacSend);
    // The lambda captures this without owning it; the channel that keeps the lambda belongs to
    // m_web and goes away with this object.
    m_web->Send(m_url + std::to_string(key), protocol::WriteNrbf(shadow),
                [this](const std::string& erro, const Bytes* data) { SendBack(erro, data); });
}

void RacNetCtrl::SendBack(const std::string& erro, const Bytes* data) {
    // The error must be tested first: the channel passes null data along with it, which would
    // otherwise be logged as an answer without a standing.
    if (!erro.empty()) {
        engine::Log::Error("Error " + erro);
        return;
    }
    if (!data || data->empty()) {
        engine::Log::Error("RacNetCtrl: the racing upload was answered without a standing");
        return;
    }
    Tumbrax::GameUserChapterRankInfo info;
    std::string error;
    // The listeners get info only after a successful read, and as a reference to this local, so
    // one that keeps the standing has to copy it.
    if (!protocol::ReadNrbfAs(*data, info, error)) {
        engine::Log::Error("RacNetCtrl: standing reply dropped: " + error);
        return;
    }
    SendInfoBack(info);
}

void RacNetCtrl::GetRacRecord(std::int32_t units, std::int32_t level) {
    if (!Online()) {
        return;
    }
    Tumbrax::GameShadowRequest request;
    request.Chapter = units;
    request.Level = level;
    request.Machine = OrvelBasic::Common::CommonTool::GetMachineID();
    request.PackageName = std::string(GameConst::PackageName);
    const auto key =
        protocol::MessageKey(protocol::MessageID::MainID_Game, protocol::MessageID::SubID_RacSendBack);
    m_web->Send(m_url + std::to_string(key), protocol::WriteNrbf(request),
                [this](const std::string& erro, const Bytes* data) { RacRecordBack(erro, data); });
}

void RacNetCtrl::RacRecordBack(const std::string& erro, const Bytes* data) {
    if (!erro.empty()) {
        engine::Log::Error("Error " + erro);
        return;
    }
    if (!data || data->empty()) {
        engine::Log::Error("RacNetCtrl: the opponent run reply was empty");
        return;
    }
    Tumbrax::GameShadowRequestList run;
    std::string error;
    if (!protocol::ReadNrbfAs(*data, run, error)) {
        engine::Log::Error("RacNetCtrl: opponent run reply dropped: " + error);
        return;
    }
    // run lives only until this handler returns; a listener that needs it later must take its own
    // copy.
    RecordBack(run);
}
