// The page's transport under WebChannel: the browser's fetch (emscripten_fetch). Its callbacks
// run on the page's one thread between frames and only mark a request done; OnUpdate delivers.
// The browser follows redirects, applies its own proxy settings and answers only the origins the
// server allows (CORS).

#include "game/net/WebChannel.h"

#include <algorithm>
#include <cstring>
#include <emscripten/fetch.h>

namespace OrvelBasic::Common {

void WebChannel::SendStruct::Dispose() {
    if (auto* fetch = static_cast<emscripten_fetch_t*>(request)) {
        // Closing a transfer in flight aborts it and calls its error callback at once: it must
        // no longer find this request.
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
        request = nullptr;
    }
    callback = nullptr;
}

WebChannel::WebChannel(Options options) : m_options(options) {}

WebChannel::~WebChannel() {
    ssPool.clear();
    m_untracked.clear();
}

void WebChannel::FetchDone(void* request) {
    const auto& fetch = *static_cast<emscripten_fetch_t*>(request);
    auto* ss = static_cast<SendStruct*>(fetch.userData);
    if (!ss) {
        return;
    }
    ss->done = true;
    ss->result = fetch.status;
    if (fetch.numBytes > ss->maxReply) {
        ss->overflow = true;
    } else if (fetch.status >= 200 && fetch.status < 300 && fetch.data) {
        ss->reply.assign(fetch.data, fetch.data + fetch.numBytes);
    }
}

void WebChannel::StartTransfer(SendStruct& ss, bool post, double timeout) {
    static const char* const kPostHeaders[] = {"Content-Type", "application/octet-stream", nullptr};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, timeout * 1000.0));
    attr.userData = &ss;
    attr.onsuccess = [](emscripten_fetch_t* fetch) { FetchDone(fetch); };
    attr.onerror = [](emscripten_fetch_t* fetch) { FetchDone(fetch); };
    if (post) {
        // The body is read from here while the request is in flight: ss owns it until done.
        attr.requestHeaders = kPostHeaders;
        attr.requestData = reinterpret_cast<const char*>(ss.body.data());
        attr.requestDataSize = ss.body.size();
    }
    ss.request = emscripten_fetch(&attr, ss.url.c_str());
    if (!ss.request) {
        ss.done = true;
        ss.result = 0;
        const char text[] = "the browser did not start the request";
        ss.errorText.assign(text, text + sizeof(text));
    }
}

void WebChannel::Poll() {
    // The browser advances the transfers by itself and marks them done from its callbacks.
}

std::string WebChannel::TransferError(const SendStruct& ss, long& status) {
    status = ss.result;
    if (ss.overflow) {
        return "reply larger than " + std::to_string(ss.maxReply) + " bytes";
    }
    if (status != 0) {
        return {}; // an answer came; its status decides
    }
    // No answer; the browser tells no more (its status text is left over from elsewhere).
    if (!ss.errorText.empty()) {
        return ss.errorText.data();
    }
    return "no answer (unreachable, timed out, or refused for this page's origin)";
}

} // namespace OrvelBasic::Common
