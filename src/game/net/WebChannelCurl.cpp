// The desktop's transport under WebChannel: libcurl's multi interface, polled once per frame.

#include "game/net/WebChannel.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace OrvelBasic::Common {

namespace {

// libcurl's global set-up has to come before its other calls and is not repeated for later
// channels, so each constructor passes through here.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Loopback is never sent through a proxy: the embedded server and the tests live there.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name); v && *v) {
            return std::string(v) + "," + list;
        }
    }
    return list;
}

} // namespace

// The order matters: the easy handle leaves the multi handle before it is cleaned up, and the
// header list it points to is freed last. The pointers are nulled, so a second call does nothing.
void WebChannel::SendStruct::Dispose() {
    if (request) {
        if (multi) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi), static_cast<CURL*>(request));
        }
        curl_easy_cleanup(static_cast<CURL*>(request));
        request = nullptr;
    }
    multi = nullptr;
    if (headers) {
        curl_slist_free_all(static_cast<curl_slist*>(headers));
        headers = nullptr;
    }
    callback = nullptr;
}

WebChannel::WebChannel(Options options) : m_options(options) {
    GlobalInit();
    m_multi = curl_multi_init();
}

// The requests go first because releasing them still needs the multi handle; left to member
// destruction, they would outlive it.
WebChannel::~WebChannel() {
    ssPool.clear();
    m_untracked.clear();
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
}

// Failures are not returned but stored as a finished request with CURLE_FAILED_INIT.
void WebChannel::StartTransfer(SendStruct& ss, bool post, double timeout) {
    // libcurl writes its message here during the transfer; the zero fill lets TransferError see
    // whether there is one.
    ss.errorText.assign(CURL_ERROR_SIZE + 1, '\0');
    CURL* easy = m_multi ? curl_easy_init() : nullptr;
    if (!easy) {
        ss.done = true;
        ss.result = CURLE_FAILED_INIT;
        return;
    }
    ss.request = easy;
    // Poll gets back from a finished handle to its request through this pointer, so `ss` must keep
    // its address while in flight.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &ss);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ss.errorText.data());
    curl_easy_setopt(easy, CURLOPT_URL, ss.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Zero would mean no time-out to libcurl, hence the floor of 1 ms; 15 seconds become 15000.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, timeout * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList().c_str());
    // This refuses a reply whose announced length is too large; WriteReply counts the bytes of
    // those that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ss.maxReply));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ss);
    if (post) {
        // The body travels as it is: no form encoding, and no 100-continue round trip.
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
        headers = headers ? curl_slist_append(headers, "Expect:") : nullptr;
        ss.headers = headers;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so ss.body must stay unchanged until the transfer ends.
        // A null pointer would make it ask a read callback, hence "" for an empty body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         ss.body.empty() ? "" : reinterpret_cast<const char*>(ss.body.data()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ss.body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    // ss.multi is set only after success, so Dispose does not remove a handle that was never
    // added.
    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        ss.done = true;
        ss.result = CURLE_FAILED_INIT;
        return;
    }
    ss.multi = m_multi;
}

void WebChannel::Poll() {
    if (m_multi) {
        int running = 0;
        curl_multi_perform(static_cast<CURLM*>(m_multi), &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            SendStruct* ss = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &ss);
            if (ss) {
                ss->done = true;
                ss->result = msg->data.result;
            }
        }
    }
}

// An HTTP error such as 404 is still CURLE_OK here and returns empty text; `status` carries it.
std::string WebChannel::TransferError(const SendStruct& ss, long& status) {
    if (ss.request) {
        curl_easy_getinfo(static_cast<CURL*>(ss.request), CURLINFO_RESPONSE_CODE, &status);
    }
    if (ss.result == CURLE_OK) {
        return {};
    }
    // Tested before libcurl's own text, which would only report the failed write that WriteReply
    // provoked.
    if (ss.overflow || ss.result == CURLE_FILESIZE_EXCEEDED) {
        return "reply larger than " + std::to_string(ss.maxReply) + " bytes";
    }
    if (ss.errorText[0] != '\0') {
        return ss.errorText.data();
    }
    return curl_easy_strerror(static_cast<CURLcode>(ss.result));
}

std::size_t WebChannel::WriteReply(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ss = *static_cast<SendStruct*>(user);
    const std::size_t n = size * count;
    // Compares with the room left, which cannot wrap below zero: with a limit of 100 and 90 bytes
    // held, 10 more fit and 11 abort.
    if (n > ss.maxReply - std::min(ss.maxReply, ss.reply.size())) {
        ss.overflow = true;
        return 0; // aborts the transfer
    }
    ss.reply.insert(ss.reply.end(), data, data + n);
    return n;
}

} // namespace OrvelBasic::Common
