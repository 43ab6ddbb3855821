/*
 * Turns messages into POSTs on one WebChannel and routes replies back by message key. Send and
 * Quest share Post, which serializes the message, maps the bytes and appends the key to the
 * endpoint; only Quest attaches a callback. When OnUpdate finishes such a request, OnDataCallBack
 * undoes the mapping and picks the listener by the key inside the reply, not by the request, so a
 * listener has to be registered before its reply arrives.
 */
#include "game/net/NetMgr.h"

#include "game/common/LogHelper.h"
#include "game/common/XDebug.h"

#include "engine/core/Log.h"

namespace OrvelBasic::Common {

NetMgr::NetMgr(std::string url_, WebChannel::Options options)
    : webchannel(std::make_unique<WebChannel>(options)), url(std::move(url_)) {
    if (url.empty()) {
        engine::Log::Info("NetMgr: no game server address; online services are off and nothing is sent");
    }
}

void NetMgr::Send(std::uint32_t main, std::uint32_t sub, const IMessage& data) {
    Post(main, sub, data, false);
}

void NetMgr::Quest(std::uint32_t main, std::uint32_t sub, const IMessage& data) {
    Post(main, sub, data, true);
}

void NetMgr::Post(std::uint32_t main, std::uint32_t sub, const IMessage& data, bool quest) {
    if (url.empty()) {
        return; // online services are off
    }
    Bytes bytes;
    data.ToData(bytes);
    HandleSendData(bytes);
    // The key travels in the address, not in the body: main 2, sub 6 posts to the endpoint
    // followed by 20006.
    const std::string target = url + std::to_string(Key(main, sub));
    if (quest) {
        webchannel->Send(target, std::move(bytes), [this](const std::string& erro, const Bytes* reply) {
            OnDataCallBack(erro, reply);
        });
    } else {
        webchannel->Send(target, std::move(bytes));
    }
}

void NetMgr::HandleSendData(Bytes& data) {
    halvex::protocol::MapSend(std::span<std::uint8_t>(data));
}

void NetMgr::OnDataCallBack(const std::string& erro, const Bytes* data) {
    // A failed request brings no key, so it goes to the error handlers and no listener hears of
    // it.
    if (!erro.empty()) {
        // The channel has logged it.
        ErrorCall(erro);
        return;
    }
    if (!data || data->size() < 4) {
        WebChannel::LogFailureOnce("garbage", "online: the game server at " + WebChannel::Origin(url) +
                                                  " sent a reply without a message key; dropped");
        return;
    }
    // MapRecv works in place and the received bytes are const, hence the copy.
    Bytes reply = *data;
    halvex::protocol::MapRecv(std::span<std::uint8_t>(reply));
    // Low byte first: hex 26 4E 00 00 gives 0x4E26, which is 20006. The casts keep the shift by 24
    // out of signed int.
    const std::uint32_t key =
        static_cast<std::uint32_t>(reply[0]) | static_cast<std::uint32_t>(reply[1]) << 8 |
        static_cast<std::uint32_t>(reply[2]) << 16 | static_cast<std::uint32_t>(reply[3]) << 24;
    auto it = callBackLiseners.find(key);
    if (it == callBackLiseners.end() || !it->second) {
        // What a server that is not the game's (a mistyped address) answers looks like this.
        WebChannel::LogFailureOnce("garbage", "online: the game server at " + WebChannel::Origin(url) +
                                                  " sent a reply for key " + std::to_string(key) +
                                                  ", which nothing asked for; is it the game's server?");
        return;
    }
    // A copy: the listener may unregister itself while it runs.
    Listener listener = it->second;
    if (reply.size() > 4) {
        const Bytes body(reply.begin() + 4, reply.end());
        listener(&body);
    } else {
        listener(nullptr);
    }
}

// Keys are distinct only while sub stays below MAINNUM: main 2 with sub 10006 gives 30006, the
// same key as main 3 with sub 6.
bool NetMgr::RegisterListener(std::uint32_t main, std::uint32_t sub, Listener call) {
    const std::uint32_t key = Key(main, sub);
    if (callBackLiseners.contains(key)) {
        XDebug::LogErrorFormat(
            LogHelper::Net,
            "RegisterListener: main {0} sub {1} already has a listener; the new one is refused", main, sub);
        return false;
    }
    callBackLiseners.emplace(key, std::move(call));
    return true;
}

void NetMgr::UnRegisterListener(std::uint32_t main, std::uint32_t sub) {
    callBackLiseners.erase(Key(main, sub));
}

void NetMgr::ResisterErrorListener(const ErrorHandler& call) {
    ErrorCall += call;
}

void NetMgr::UnResisterErrorListener(const ErrorHandler& call) {
    ErrorCall -= call;
}

void NetMgr::OnUpdate() {
    webchannel->OnUpdate();
}

// Error handlers stay registered; listeners must be registered again before a later Quest can be
// answered.
void NetMgr::Clear() {
    webchannel->Clear();
    callBackLiseners.clear();
}

} // namespace OrvelBasic::Common
