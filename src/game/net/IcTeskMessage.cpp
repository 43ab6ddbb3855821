/*
 * Turns analytics events into byte-mapped JSON records and posts them through a web channel. Send
 * builds and queues a record; Pump, called from both Send and OnUpdate, hands the front of the
 * queue to the channel once nothing is outstanding there. Until Init has set a channel and a
 * non-empty address, records are discarded.
 */
#include "game/net/IcTeskMessage.h"

#include "game/base/RunState.h"
#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"

#include "engine/core/Log.h"

namespace IC::IcTesk {

using OrvelBasic::Common::CommonTool;

IcTeskMessage::RunData& IcTeskMessage::Run() {
    return RunState::Current().Get<RunData>();
}

void IcTeskMessage::Init(std::int32_t typeID, std::string url,
                         OrvelBasic::Common::WebChannel::Options options) {
    // Runs first so that records queued by an earlier Init never go to the new address.
    Shutdown();
    Run().typeID = typeID;
    Run().url = std::move(url);
    Run().web = std::make_unique<OrvelBasic::Common::WebChannel>(options);
    Send(std::string(IcTeskConst::GameLogin), "",
         {{std::string(IcTeskConst::PhoneModel), CommonTool::GetPhoneBrand()},
          {std::string(IcTeskConst::SystemBuild), CommonTool::GetOsVersion()},
          {std::string(IcTeskConst::TeleOperators), CommonTool::GetOperators()}});
}

IcTeskStruct IcTeskMessage::MakeRecord(const std::string& mainKey, const std::string& subKey,
                                       const std::map<std::string, std::string>& dict) {
    IcTeskStruct record;
    record.PackageName = std::string(GameConst::PackageName);
    record.Machine = CommonTool::GetMachineID();
    record.MainKey = mainKey;
    record.SubKey = subKey;
    record.Dic = dict;
    record.TypeID = Run().typeID;
    return record;
}

void IcTeskMessage::Send(const std::string& mainKey, const std::string& subKey,
                         const std::map<std::string, std::string>& dict) {
    if (!Run().web || Run().url.empty()) {
        return; // not configured: analytics are optional and lost silently
    }
    // Counts waiting records only: with one in flight, 1025 can be pending.
    if (Run().queue.size() >= kMaxQueued) {
        if (!Run().overflowLogged) {
            engine::Log::Warning("analytics: more than " + std::to_string(kMaxQueued) +
                                 " records waiting; later ones are dropped");
            Run().overflowLogged = true;
        }
        return;
    }
    OrvelBasic::Common::Bytes bytes;
    MakeRecord(mainKey, subKey, dict).ToData(bytes);
    // Maps in place before queuing, so the queue holds bodies ready to post.
    halvex::protocol::MapSend(std::span<std::uint8_t>(bytes));
    Run().queue.push_back(std::move(bytes));
    Pump();
}

void IcTeskMessage::Pump() {
    RunData& run = Run();
    if (!run.web || run.web->UntrackedCount() > 0 || run.queue.empty()) {
        return;
    }
    run.web->Send(run.url, std::move(run.queue.front()));
    run.queue.pop_front();
    // Re-arms the warning only at 511 or fewer waiting, so a queue hovering near 1024 does not log
    // repeatedly.
    if (run.queue.size() < kMaxQueued / 2) {
        run.overflowLogged = false;
    }
}

void IcTeskMessage::OnUpdate() {
    if (!Run().web) {
        return;
    }
    // Comes before Pump so that a request finishing here lets the next record start in the same
    // frame.
    Run().web->OnUpdate();
    Pump();
}

void IcTeskMessage::Shutdown() {
    RunData& run = Run();
    // The type number and address stay, but without a channel Send drops every record until the
    // next Init.
    run.web.reset();
    run.queue.clear();
    run.overflowLogged = false;
}

std::size_t IcTeskMessage::Pending() {
    RunData& run = Run();
    return run.queue.size() + (run.web ? run.web->UntrackedCount() : 0);
}

} // namespace IC::IcTesk
