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
    halvex::protocol::MapSend(std::span<std::uint8_t>(bytes));
    Run().queue.push_back(std::move(bytes));
    Pump();
}

void IcTeskMessage::Pump() {
    if (!Run().web || Run().web->UntrackedCount() > 0 || Run().queue.empty()) {
        return;
    }
    Run().web->Send(Run().url, std::move(Run().queue.front()));
    Run().queue.pop_front();
    if (Run().queue.size() < kMaxQueued / 2) {
        Run().overflowLogged = false;
    }
}

void IcTeskMessage::OnUpdate() {
    if (!Run().web) {
        return;
    }
    Run().web->OnUpdate();
    Pump();
}

void IcTeskMessage::Shutdown() {
    Run().web.reset();
    Run().queue.clear();
    Run().overflowLogged = false;
}

std::size_t IcTeskMessage::Pending() {
    return Run().queue.size() + (Run().web ? Run().web->UntrackedCount() : 0);
}

} // namespace IC::IcTesk
