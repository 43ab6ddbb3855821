#pragma once

#include "game/common/Delegate.h"
#include "game/net/WebChannel.h"
#include "protocol/Tumbrax.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The client of the racing-record exchange: uploads a finished racing run (key 20009) and
/// receives the player's standing in that level; downloads the opponent run of a level (key
/// 20010). Bodies are binary object streams of the Tumbrax classes, not byte-mapped, POSTed
/// with a reply callback on a WebChannel of its own. Replies reach the callbacks from OnUpdate;
/// a failed request or a reply that cannot be read is logged and calls nothing. Main thread only.
class RacNetCtrl {
public:
    /// Makes the channel; `url` is the game-data endpoint (GameConst::GameDataUrl).
    explicit RacNetCtrl(std::string url, OrvelBasic::Common::WebChannel::Options options = {});
    RacNetCtrl(const RacNetCtrl&) = delete;
    RacNetCtrl& operator=(const RacNetCtrl&) = delete;

    /// Delivers finished requests; called every frame.
    void OnUpdate();
    /// Uploads the run of racing chapter `units`, level `level` (both from 1) driven with car
    /// `carId` in `time` hundredths of a second, with its frames (nullopt: the time only).
    void SendRacRecord(std::int32_t units, std::int32_t level, std::int32_t carId, std::int64_t time,
                       std::optional<std::vector<Tumbrax::AFrameDate>> af);
    /// Standing reply: the GameUserChapterRankInfo to SendInfoBack.
    void SendBack(const std::string& erro, const OrvelBasic::Common::Bytes* data);
    /// Requests the opponent run of racing chapter `units`, level `level` (both from 1).
    void GetRacRecord(std::int32_t units, std::int32_t level);
    /// Run reply: the GameShadowRequestList to RecordBack.
    void RacRecordBack(const std::string& erro, const OrvelBasic::Common::Bytes* data);

    OrvelBasic::Common::WebChannel& Web() { return *m_web; }
    const std::string& Url() const { return m_url; }
    /// False without a game server address: the requests send nothing.
    bool Online() const;

    OrvelBasic::Common::Delegate<const Tumbrax::GameUserChapterRankInfo&> SendInfoBack;
    OrvelBasic::Common::Delegate<const Tumbrax::GameShadowRequestList&> RecordBack;

private:
    std::unique_ptr<OrvelBasic::Common::WebChannel> m_web;
    std::string m_url;
};
