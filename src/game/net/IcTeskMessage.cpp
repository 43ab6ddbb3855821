/*
 * Turns analytics events into wire records and posts them one at a time. Send builds and encodes a
 * record and puts it in a queue; Pump hands the front entry to the web channel once that has
 * nothing outstanding. OnUpdate must run regularly, as it drives the channel and then sends the
 * next record. All state is static, so there is one queue and one address for the program.
 */
#include "game/net/IcTeskMessage.h"

#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"

#include "engine/core/Log.h"

namespace IC::IcTesk {

using OrvelBasic::Common::CommonTool;

void IcTeskMessage::Init(std::int32_t typeID, std::string url,
                         OrvelBasic::Common::WebChannel::Options options) {
    // Drops the old channel and its waiting records first, so nothing queued earlier goes to the
    // new address. The login record comes last because Send needs the channel and address in
    // place.
    Shutdown();
    s_typeID = typeID;
    s_url = std::move(url);
    s_web = std::make_unique<OrvelBasic::Common::WebChannel>(options);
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
    record.TypeID = s_typeID;
    return record;
}

void IcTeskMessage::Send(const std::string& mainKey, const std::string& subKey,
                         const std::map<std::string, std::string>& dict) {
    if (!s_web || s_url.empty()) {
        return; // not configured: analytics are optional and lost silently
    }
    // When the queue is full the new record is dropped and the older ones stay.
    if (s_queue.size() >= kMaxQueued) {
        if (!s_overflowLogged) {
            engine::Log::Warning("analytics: more than " + std::to_string(kMaxQueued) +
                                 " records waiting; later ones are dropped");
            s_overflowLogged = true;
        }
        return;
    }
    OrvelBasic::Common::Bytes bytes;
    MakeRecord(mainKey, subKey, dict).ToData(bytes);
    // Works on the bytes in place before they are queued, so Pump can post them as they are.
    halvex::protocol::MapSend(std::span<std::uint8_t>(bytes));
    s_queue.push_back(std::move(bytes));
    Pump();
}

void IcTeskMessage::Pump() {
    if (!s_web || s_web->UntrackedCount() > 0 || s_queue.empty()) {
        return;
    }
    s_web->Send(s_url, std::move(s_queue.front()));
    s_queue.pop_front();
    // The warning is armed again only below half the limit, so a queue hovering near full does not
    // log repeatedly.
    if (s_queue.size() < kMaxQueued / 2) {
        s_overflowLogged = false;
    }
}

void IcTeskMessage::OnUpdate() {
    if (!s_web) {
        return;
    }
    s_web->OnUpdate();
    Pump();
}

void IcTeskMessage::Shutdown() {
    s_web.reset();
    s_queue.clear();
    s_overflowLogged = false;
}

std::size_t IcTeskMessage::Pending() {
    return s_queue.size() + (s_web ? s_web->UntrackedCount() : 0);
}

} // namespace IC::IcTesk
