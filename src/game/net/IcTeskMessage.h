#pragma once

#include "game/net/JsonMessage.h"
#include "game/net/WebChannel.h"
#include "protocol/ByteMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace IC::IcTesk {

/// The keys of the login record.
struct IcTeskConst {
    static constexpr std::string_view PhoneModel = "PhoneModel";
    static constexpr std::string_view SystemBuild = "SystemBuild";
    static constexpr std::string_view TeleOperators = "TeleOperators";
    static constexpr std::string_view GameLogin = "GameLogin";
};

/// The send table of the server channel, which the analytics bodies go through too.
struct IcTeskTool {
    static constexpr const std::array<std::uint8_t, 256>& g_SendByteMap = halvex::protocol::g_SendByteMap;
};

/// Who sends a record.
struct IcTeskBaseInfo : OrvelBasic::Common::JsonMessage {
    std::string PackageName;
    std::int32_t TypeID = 0;
    std::string Machine; ///< the machine id
    template <class S, class V>
    static void Fields(S& s, V& v) {
        v("PackageName", s.PackageName);
        v("TypeID", s.TypeID);
        v("Machine", s.Machine);
    }
    HALVEX_JSON_MESSAGE(IcTeskBaseInfo)
};

/// One analytics record.
struct IcTeskStruct : IcTeskBaseInfo {
    std::string MainKey;
    std::string SubKey;
    std::map<std::string, std::string> Dic;
    template <class S, class V>
    static void Fields(S& s, V& v) {
        IcTeskBaseInfo::Fields(s, v);
        v("MainKey", s.MainKey);
        v("SubKey", s.SubKey);
        v("Dic", s.Dic);
    }
    HALVEX_JSON_MESSAGE(IcTeskStruct)
};

/// The maker's analytics service: every record is a JSON object mapped through the send table
/// and POSTed to the configured address with a 30-second time-out; answers are never read and
/// failures go unnoticed. Records leave one at a time in the order they were sent (the next
/// starts once the previous one has finished), so the service stores them in order with the
/// login record first. Its state is a part of the run state; main thread only; OnUpdate must run every frame.
class IcTeskMessage {
public:
    IcTeskMessage() = delete;

    /// Records waiting beyond this are dropped (logged once per overflow).
    static constexpr std::size_t kMaxQueued = 1024;

    /// Keeps the type number and the address, then sends the login record ("GameLogin" with the
    /// phone model, the operating system and the carrier).
    static void Init(std::int32_t typeID, std::string url,
                     OrvelBasic::Common::WebChannel::Options options = {});
    /// Queues the record (mainKey, subKey, dict) and starts it when nothing is in flight.
    static void Send(const std::string& mainKey, const std::string& subKey,
                     const std::map<std::string, std::string>& dict);
    /// The record Send would post for (mainKey, subKey, dict), before byte mapping.
    static IcTeskStruct MakeRecord(const std::string& mainKey, const std::string& subKey,
                                   const std::map<std::string, std::string>& dict);
    /// Advances the request in flight and starts the next queued one.
    static void OnUpdate();
    /// Drops the queue and aborts the request in flight; a later Init starts afresh.
    static void Shutdown();

    static std::int32_t typeID() { return Run().typeID; }
    static const std::string& url() { return Run().url; }
    /// Records not yet finished (queued or in flight).
    static std::size_t Pending();

private:
    /// The channel of the game now running (a part of its RunState).
    struct RunData {
        std::int32_t typeID = 0;
        std::string url;
        std::unique_ptr<OrvelBasic::Common::WebChannel> web;
        std::deque<OrvelBasic::Common::Bytes> queue;
        bool overflowLogged = false;
    };
    static RunData& Run();
    static void Pump();
};

} // namespace IC::IcTesk
