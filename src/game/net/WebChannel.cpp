/*
 * Carries requests over the network or to an endpoint mounted in this process, and limits how
 * often failures are logged. Send and Get build a SendStruct through Start, which refuses a bad
 * address, marks a mounted one as local or starts a transfer. Requests wait in ssPool, or in
 * m_untracked when Send got no callback. OnUpdate serves the local ones, polls the transfers, then
 * hands over what is finished with the verdict of ErrorOf, which also logs. Callbacks therefore
 * run only inside OnUpdate, even for a refused address.
 */
#include "game/net/WebChannel.h"

#include "game/base/RunState.h"

#include "engine/core/Log.h"
#include "engine/platform/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace OrvelBasic::Common {

namespace {

constexpr char kRefused[] = "refused address";

struct LocalMount {
    std::string origin;
    LocalEndpoint* endpoint = nullptr;
};

// Shared by every channel in the process. The endpoint pointers are not owned, so an endpoint has
// to be unmounted before it is destroyed.
std::vector<LocalMount>& LocalMounts() {
    static std::vector<LocalMount> mounts;
    return mounts;
}

// The prefix alone is not enough: an origin ending in :80 also begins an address with :8080, where
// the next character is 0's neighbour 8 or another digit rather than a slash, a question mark or
// the end.
bool AtOrigin(const std::string& url, const std::string& origin) {
    return url.starts_with(origin) &&
           (url.size() == origin.size() || url[origin.size()] == '/' || url[origin.size()] == '?');
}

LocalEndpoint* LocalEndpointOf(const std::string& url, std::size_t* originSize = nullptr) {
    for (const LocalMount& mount : LocalMounts()) {
        if (AtOrigin(url, mount.origin)) {
            if (originSize) {
                *originSize = mount.origin.size();
            }
            return mount.endpoint;
        }
    }
    return nullptr;
}

} // namespace

// Mounting an origin again replaces its endpoint; a null endpoint just unmounts it.
void WebChannel::MountLocal(const std::string& origin, LocalEndpoint* endpoint) {
    auto& mounts = LocalMounts();
    std::erase_if(mounts, [&](const LocalMount& m) { return m.origin == origin; });
    if (endpoint) {
        mounts.push_back({origin, endpoint});
    }
}

std::string WebChannel::Origin(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) {
        // Without a scheme there is no origin to cut out, so at most 64 characters are quoted to
        // keep the log line short.
        std::string quoted(1, '"');
        quoted.append(url, 0, 64);
        quoted.push_back('"');
        return quoted;
    }
    const auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    // Cuts user info so that it stays out of the log. With the scheme's colon at index 4 and the
    // at sign at 8, two characters go from index 7: a one-letter user name and the sign.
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

/// The failures logged lately by the game now running, by kind (a part of its RunState).
struct LoggedFailureTable {
    std::map<std::string, FailureLog> byKind;
};

std::map<std::string, FailureLog>& LoggedFailures() {
    return RunState::Current().Get<LoggedFailureTable>().byKind;
}

/// One line per kind of failure at most every kFailureLogSeconds.
void LogFailure(const std::string& url, const std::string& error, long status) {
    std::string kind;
    std::string line;
    // The kind decides which failures share one quiet period. The status test relies on ErrorOf,
    // which passes 0 when the error did not come from the status.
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

// The quiet period runs from the last written line, and dropped lines do not extend it. After one
// written and three dropped lines, the next one past the period ends in "(and 3 more like it)". A
// default time point marks a kind not logged yet.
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

std::unique_ptr<WebChannel::SendStruct> WebChannel::Start(const std::string& url, Bytes data, bool post,
                                                          double timeout, Callback callback) {
    auto ss = std::make_unique<SendStruct>();
    ss->callback = std::move(callback);
    ss->body = std::move(data);
    ss->maxReply = m_options.maxReplyBytes;
    ss->url = url;
    ss->post = post;
    std::string why;
    if (url.empty() || !engine::AppSettings::ValidateUrl(url, why)) {
        // Never handed to the transport, which would read a bare message key as a host.
        ss->refusal = std::string(kRefused) + " \"" + url.substr(0, 64) +
                      "\": " + (url.empty() ? std::string("no address configured") : why);
        // Already done, so a tracked request reports the refusal through the next OnUpdate and not
        // from inside Send or Get.
        ss->done = true;
        return ss;
    }
    if (LocalEndpointOf(url)) {
        ss->local = true; // answered from the next OnUpdate, never on the network
        return ss;
    }
    StartTransfer(*ss, post, timeout);
    return ss;
}

void WebChannel::Track(std::unique_ptr<SendStruct> ss) {
    ssPool.push_back(std::move(ss));
}

void WebChannel::Send(const std::string& url, Bytes data, Callback callback) {
    if (callback) {
        Track(Start(url, std::move(data), true, m_options.postTimeout, std::move(callback)));
    } else {
        // With no callback to tell, the request is still kept until it is done, so that ErrorOf
        // can log a failure.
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

void WebChannel::ServeLocal() {
    // Requests started by the callbacks below wait for the next OnUpdate, as a network reply would.
    auto serve = [](std::vector<std::unique_ptr<SendStruct>>& requests) {
        for (auto& ss : requests) {
            if (!ss->local || ss->done) {
                continue;
            }
            // Set before the endpoint is looked up, so an unmounted one ends the request too;
            // localStatus is then left alone, and ErrorOf reads 0 as no answer.
            ss->done = true;
            std::size_t originSize = 0;
            LocalEndpoint* endpoint = LocalEndpointOf(ss->url, &originSize);
            if (!endpoint) {
                continue; // unmounted meanwhile: no answer
            }
            std::string target = ss->url.substr(originSize);
            // An address that stops at the origin or goes straight to a query still gets a path:
            // "?a=1" becomes "/?a=1".
            if (target.empty() || target.front() != '/') {
                target.insert(0, 1, '/');
            }
            LocalEndpoint::Answer answer = endpoint->Serve(ss->post, target, ss->body);
            ss->localStatus = answer.status;
            // An oversized body is dropped whatever the status; otherwise only a 2xx body is kept,
            // so a 304 counts as no error but its body is not passed on.
            if (answer.body.size() > ss->maxReply) {
                ss->overflow = true;
            } else if (answer.status >= 200 && answer.status < 300) {
                ss->reply = std::move(answer.body);
            }
        }
    };
    serve(ssPool);
    serve(m_untracked);
}

void WebChannel::OnUpdate() {
    ServeLocal();
    Poll();
    std::erase_if(m_untracked, [](const auto& ss) {
        if (ss->done) {
            ErrorOf(*ss);
        }
        return ss->done;
    });

    // Finished requests leave ssPool before any callback runs, because a callback may call Send,
    // Get or Clear and change the pool.
    std::vector<std::unique_ptr<SendStruct>> finished;
    for (auto it = ssPool.begin(); it != ssPool.end();) {
        if ((*it)->done) {
            finished.push_back(std::move(*it));
            it = ssPool.erase(it);
        } else {
            ++it;
        }
    }
    // Clear cannot reach the local list, so a changed count is how the loop learns of it.
    const std::uint64_t clears = m_clears;
    for (auto& ss : finished) {
        if (m_clears != clears) {
            break; // a callback cleared the channel: the rest are released without calling back
        }
        // ErrorOf logs, so it is called once per request. Reply and callback are moved out because
        // Dispose comes before the call; the reply pointer is valid only during the callback.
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
    long status = 0;
    std::string error;
    if (!ss.refusal.empty()) {
        error = ss.refusal;
    } else if (!ss.local) {
        error = TransferError(ss, status);
    } else if (ss.overflow) {
        error = "reply larger than " + std::to_string(ss.maxReply) + " bytes";
    } else if (ss.localStatus == 0) {
        error = "no answer (the game server in this process has stopped)";
    } else {
        status = ss.localStatus;
    }
    // An error found above wins over any status. Otherwise 100 to 399 passes, and 404 becomes
    // "HTTP error 404".
    if (!error.empty()) {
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
    // Tells an OnUpdate further up the stack to drop the rest of its finished batch.
    ++m_clears;
    ssPool.clear();
}

} // namespace OrvelBasic::Common
