#pragma once

#include "game/common/Delegate.h"
#include "game/net/IMessage.h"
#include "game/net/WebChannel.h"
#include "protocol/ByteMap.h"
#include "protocol/MessageId.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace OrvelBasic::Common {

/// The channel for the game server's JSON messages: a message is POSTed, mapped through the send
/// table, to the endpoint followed by its key (main x 10000 + sub) in decimal; a reply, mapped
/// back through the receive table, starts with its key as 4 little-endian bytes and goes to the
/// listener of that key. Replies and errors are delivered only from OnUpdate. Main thread only.
class NetMgr {
public:
    static constexpr std::uint32_t MAINNUM = halvex::protocol::kMainNum;
    /// The byte tables agreed with the server.
    static constexpr const std::array<std::uint8_t, 256>& g_SendByteMap = halvex::protocol::g_SendByteMap;
    static constexpr const std::array<std::uint8_t, 256>& g_RecvByteMap = halvex::protocol::g_RecvByteMap;

    /// Takes the reply body after the key; null when the reply held only the key.
    using Listener = std::function<void(const Bytes* data)>;
    /// Takes the error text of a failed request.
    using ErrorHandler = Delegate<const std::string&>;

    /// Keeps the endpoint (ending in "/gamestatic.asmx/GameStaticData") and makes its channel.
    explicit NetMgr(std::string url, WebChannel::Options options = {});
    NetMgr(const NetMgr&) = delete;
    NetMgr& operator=(const NetMgr&) = delete;

    /// Fire-and-forget: POSTs the message to its class's key; no reply is read.
    template <HasMessageID T>
    void Send(const T& data) {
        Send(T::kMessageID.main, T::kMessageID.sub, data);
    }
    void Send(std::uint32_t main, std::uint32_t sub, const IMessage& data);
    /// POSTs the message to its class's key; the reply goes to the key's listener.
    template <HasMessageID T>
    void Quest(const T& data) {
        Quest(T::kMessageID.main, T::kMessageID.sub, data);
    }
    void Quest(std::uint32_t main, std::uint32_t sub, const IMessage& data);

    /// Maps the bytes in place through the send table.
    static void HandleSendData(Bytes& data);
    /// Reply dispatch: with no error, maps the reply back, reads its key and calls that key's
    /// listener with the rest (replies shorter than 4 bytes or for keys without a listener are
    /// dropped); with an error, logs it and calls the error handlers.
    void OnDataCallBack(const std::string& erro, const Bytes* data);

    /// Registers `call` for the key; false (logged on the Net channel) when the key already has
    /// a listener, which stays.
    bool RegisterListener(std::uint32_t main, std::uint32_t sub, Listener call);
    /// Removes the key's listener, if any.
    void UnRegisterListener(std::uint32_t main, std::uint32_t sub);
    /// Adds / removes an error handler.
    void ResisterErrorListener(const ErrorHandler& call);
    void UnResisterErrorListener(const ErrorHandler& call);

    /// Delivers finished requests; the owner calls it every frame.
    void OnUpdate();
    /// Releases every request in flight without calling back and forgets every listener.
    void Clear();

    const std::string& Url() const { return url; }
    WebChannel& Channel() { return *webchannel; }
    /// The key of (main, sub).
    static constexpr std::uint32_t Key(std::uint32_t main, std::uint32_t sub) { return main * MAINNUM + sub; }

private:
    void Post(std::uint32_t main, std::uint32_t sub, const IMessage& data, bool quest);

    std::map<std::uint32_t, Listener> callBackLiseners;
    ErrorHandler ErrorCall;
    std::unique_ptr<WebChannel> webchannel;
    std::string url;
};

} // namespace OrvelBasic::Common
