#include "game/net/WebChannel.h"

#include "engine/core/Log.h"
#include "engine/platform/AppSettings.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

namespace OrvelBasic::Common {

namespace {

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

constexpr char kRefused[] = "refused address";

} // namespace

std::string WebChannel::Origin(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        std::string quoted(1, '"');
        quoted.append(url, 0, 64);
        quoted.push_back('"');
        return quoted;
    }
    const auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    if (const auto at = origin.find('@', scheme + 3); at != std::string::npos) {
        origin.erase(scheme + 3, at - scheme - 2);
    }
    return origin;
}

namespace {

struct FailureLog {
    std::chrono::steady_clock::time_point last;
    int leftOut = 0;
};

std::map<std::string, FailureLog>& LoggedFailures() {
    static std::map<std::string, FailureLog> logged;
    return logged;
}

/// One line per kind of failure at most every kFailureLogSeconds.
void LogFailure(const std::string& url, const std::string& error, long status) {
    std::string kind;
    std::string line;
    if (error.starts_with(kRefused)) {
        kind = "refused";
        line = "online: " + error + "; nothing was sent";
    } else if (status >= 100) {
        kind = "status";
        line = "online: the game server at " + WebChannel::Origin(url) + " answered " + error;
    } else if (error.starts_with("reply larger")) {
        kind = "large";
        line = "online: the game server at " + WebChannel::Origin(url) + " sent a " + error;
    } else {
        kind = "unreachable";
        line = "online: cannot reach the game server at " + WebChannel::Origin(url) + ": " + error;
    }
    WebChannel::LogFailureOnce(kind, std::move(line));
}

} // namespace

void WebChannel::ForgetLoggedFailures() {
    LoggedFailures().clear();
}

void WebChannel::LogFailureOnce(const std::string& kind, std::string line) {
    FailureLog& log = LoggedFailures()[kind];
    const auto now = std::chrono::steady_clock::now();
    const bool first = log.last == std::chrono::steady_clock::time_point{};
    if (!first && now - log.last < std::chrono::duration<double>(kFailureLogSeconds)) {
        ++log.leftOut;
        return;
    }
    if (log.leftOut > 0) {
        line += " (and " + std::to_string(log.leftOut) + " more like it)";
    }
    log.last = now;
    log.leftOut = 0;
    engine::Log::Warning(line);
}

WebChannel::SendStruct::~SendStruct() {
    Dispose();
}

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

WebChannel::~WebChannel() {
    ssPool.clear();
    m_untracked.clear();
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    }
}

std::unique_ptr<WebChannel::SendStruct> WebChannel::Start(const std::string& url, Bytes data, bool post,
                                                          double timeout, Callback callback) {
    auto ss = std::make_unique<SendStruct>();
    ss->callback = std::move(callback);
    ss->body = std::move(data);
    ss->maxReply = m_options.maxReplyBytes;
    ss->errorText.assign(CURL_ERROR_SIZE + 1, '\0');
    ss->url = url;
    std::string why;
    if (url.empty() || !engine::AppSettings::ValidateUrl(url, why)) {
        // Never handed to libcurl, which would read a bare message key as a host.
        const std::string text = std::string(kRefused) + " \"" + url.substr(0, 64) +
                                 "\": " + (url.empty() ? std::string("no address configured") : why);
        std::copy_n(text.begin(), std::min(text.size(), ss->errorText.size() - 1), ss->errorText.begin());
        ss->done = true;
        ss->result = CURLE_URL_MALFORMAT;
        return ss;
    }
    CURL* easy = m_multi ? curl_easy_init() : nullptr;
    if (!easy) {
        ss->done = true;
        ss->result = CURLE_FAILED_INIT;
        return ss;
    }
    ss->request = easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, ss.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ss->errorText.data());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, timeout * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList().c_str());
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ss->maxReply));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, ss.get());
    if (post) {
        // The body travels as it is: no form encoding, and no 100-continue round trip.
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
        headers = headers ? curl_slist_append(headers, "Expect:") : nullptr;
        ss->headers = headers;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         ss->body.empty() ? "" : reinterpret_cast<const char*>(ss->body.data()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ss->body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        ss->done = true;
        ss->result = CURLE_FAILED_INIT;
        return ss;
    }
    ss->multi = m_multi;
    return ss;
}

void WebChannel::Track(std::unique_ptr<SendStruct> ss) {
    ssPool.push_back(std::move(ss));
}

void WebChannel::Send(const std::string& url, Bytes data, Callback callback) {
    if (callback) {
        Track(Start(url, std::move(data), true, m_options.postTimeout, std::move(callback)));
    } else {
        auto ss = Start(url, std::move(data), true, m_options.untrackedTimeout, {});
        if (ss->done) {
            ErrorOf(*ss); // refused or not started: logged like any failure
        } else {
            m_untracked.push_back(std::move(ss));
        }
    }
}

void WebChannel::Get(const std::string& url, Callback callback) {
    Track(Start(url, {}, false, m_options.getTimeout, std::move(callback)));
}

void WebChannel::OnUpdate() {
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
    std::erase_if(m_untracked, [](const auto& ss) {
        if (ss->done) {
            ErrorOf(*ss);
        }
        return ss->done;
    });

    std::vector<std::unique_ptr<SendStruct>> finished;
    for (auto it = ssPool.begin(); it != ssPool.end();) {
        if ((*it)->done) {
            finished.push_back(std::move(*it));
            it = ssPool.erase(it);
        } else {
            ++it;
        }
    }
    const std::uint64_t clears = m_clears;
    for (auto& ss : finished) {
        if (m_clears != clears) {
            break; // a callback cleared the channel: the rest are released without calling back
        }
        const std::string error = ErrorOf(*ss);
        Bytes reply = std::move(ss->reply);
        Callback callback = std::move(ss->callback);
        ss->Dispose();
        if (callback) {
            callback(error, error.empty() ? &reply : nullptr);
        }
    }
}

std::string WebChannel::ErrorOf(const SendStruct& ss) {
    std::string error;
    long status = 0;
    if (ss.request) {
        curl_easy_getinfo(static_cast<CURL*>(ss.request), CURLINFO_RESPONSE_CODE, &status);
    }
    if (ss.result != CURLE_OK) {
        if (ss.overflow || ss.result == CURLE_FILESIZE_EXCEEDED) {
            error = "reply larger than " + std::to_string(ss.maxReply) + " bytes";
        } else if (ss.errorText[0] != '\0') {
            error = ss.errorText.data();
        } else {
            error = curl_easy_strerror(static_cast<CURLcode>(ss.result));
        }
        status = 0;
    } else if (status >= 400 || status < 100) {
        error = "HTTP error " + std::to_string(status);
    }
    if (!error.empty()) {
        LogFailure(ss.url, error, status);
    }
    return error;
}

void WebChannel::Clear() {
    ++m_clears;
    ssPool.clear();
}

std::size_t WebChannel::WriteReply(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ss = *static_cast<SendStruct*>(user);
    const std::size_t n = size * count;
    if (n > ss.maxReply - std::min(ss.maxReply, ss.reply.size())) {
        ss.overflow = true;
        return 0; // aborts the transfer
    }
    ss.reply.insert(ss.reply.end(), data, data + n);
    return n;
}

} // namespace OrvelBasic::Common
