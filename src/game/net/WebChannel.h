#pragma once

#include "game/net/IMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvelBasic::Common {

/// Time-outs of a WebChannel in seconds and the largest reply body it accepts.
struct WebChannelOptions {
    double postTimeout = 15;      ///< POST with a callback
    double untrackedTimeout = 30; ///< POST without a callback
    double getTimeout = 600;      ///< GET
    std::size_t maxReplyBytes = 4u << 20;
};

/// A game server in this process (the web page's own): answers requests without a socket, once
/// mounted on an origin with WebChannel::MountLocal.
class LocalEndpoint {
public:
    /// An HTTP status (200, 404, ...) and the reply body.
    struct Answer {
        long status = 0;
        Bytes body;
    };
    virtual ~LocalEndpoint() = default;
    /// The answer to a POST (`post`) or a GET of `target` (the address's path and query) with `body`.
    virtual Answer Serve(bool post, const std::string& target, const Bytes& body) = 0;
};

/// The request pump under the server clients: starts HTTP requests (libcurl's multi interface on
/// the desktop, the browser's fetch in the page; never waiting) and, polled once per frame with OnUpdate,
/// hands finished tracked requests to their callbacks on the caller's thread. Requests are POSTs with the
/// body as raw bytes, or GETs. Only http(s) addresses are asked: any other is refused without a connection
/// and fails like a network error. Addresses at a mounted local origin are answered in this process,
/// from the next OnUpdate, like a network reply: the callers' paths are the same. Every failure, tracked or
/// not, is logged: one line per kind (unreachable, error status, refused address, reply too large) at most
/// every kFailureLogSeconds across all channels, with a count of those left out. One thread; the owner calls
/// OnUpdate every frame.
class WebChannel {
public:
    /// Called once per tracked request from OnUpdate: with an empty error and the reply body, or
    /// with the error text (time-out, HTTP error status, network failure, reply too large) and
    /// no body.
    using Callback = std::function<void(const std::string& erro, const Bytes* data)>;

    using Options = WebChannelOptions;

    /// One tracked request: the transfer in flight and its callback.
    class SendStruct {
    public:
        ~SendStruct();
        /// Releases the request (a transfer in flight is aborted) and drops the callback.
        void Dispose();

    private:
        friend class WebChannel;
        void* request = nullptr; ///< the transfer (CURL easy handle; emscripten_fetch_t in the page)
        Callback callback;
        void* multi = nullptr; ///< the multi handle the transfer is added to (desktop)
        Bytes body;
        Bytes reply;
        std::size_t maxReply = 0;
        bool overflow = false;
        bool done = false;
        int result = 0;      ///< once done: the CURLcode; in the page, the HTTP status (0: no answer)
        std::string refusal; ///< why the address was not asked; then nothing was started
        std::vector<char> errorText;
        void* headers = nullptr; ///< curl_slist
        std::string url;
        bool post = false;
        bool local = false;   ///< answered by the endpoint mounted on the address's origin
        long localStatus = 0; ///< once a local request is done: its status (0: the endpoint went)
    };

    /// Seconds between two log lines of one kind of failure.
    static constexpr double kFailureLogSeconds = 30;
    /// Forgets which failures were logged when (a new game in the same process, tests).
    static void ForgetLoggedFailures();
    /// Logs `line` (a warning) unless a failure of `kind` was logged less than kFailureLogSeconds
    /// ago; then it is counted and the next line of the kind says how many were left out.
    static void LogFailureOnce(const std::string& kind, std::string line);
    /// "scheme://host:port" of `url` for log lines: no path, query or credentials.
    static std::string Origin(const std::string& url);

    /// From now on requests to addresses at `origin` ("http://in-page.invalid": scheme and host, no
    /// path) are answered by `endpoint`, which must stay alive until unmounted; a null endpoint
    /// unmounts, and requests still waiting then fail like an unreachable server. For every channel.
    static void MountLocal(const std::string& origin, LocalEndpoint* endpoint);

    /// A channel with no requests; `options` holds its time-outs and reply limit.
    explicit WebChannel(Options options = {});
    /// Aborts every request, tracked or not; no callback runs.
    ~WebChannel();
    WebChannel(const WebChannel&) = delete;
    WebChannel& operator=(const WebChannel&) = delete;

    /// Starts a POST of `data` to `url`. With a callback it is tracked (postTimeout) and
    /// delivered by OnUpdate; without one it runs on its own (untrackedTimeout) and its outcome
    /// is never looked at. A failure to start is delivered like a network error.
    void Send(const std::string& url, Bytes data, Callback callback = {});
    /// Starts a tracked GET (getTimeout).
    void Get(const std::string& url, Callback callback);
    /// Advances every transfer; then, in the order they were started, calls back and forgets
    /// each tracked request that has finished. Requests still running stay. Callbacks may start
    /// new requests (delivered from a later OnUpdate) or Clear the channel.
    void OnUpdate();
    /// Releases every tracked request without calling back. Untracked requests keep running.
    void Clear();

    /// Tracked requests not delivered yet.
    std::size_t TrackedCount() const { return ssPool.size(); }
    /// Untracked requests still running.
    std::size_t UntrackedCount() const { return m_untracked.size(); }
    const Options& options() const { return m_options; }

private:
    std::unique_ptr<SendStruct> Start(const std::string& url, Bytes data, bool post, double timeout,
                                      Callback callback);
    /// Starts the transfer of `ss` (its address checked); a failure to start marks it done.
    void StartTransfer(SendStruct& ss, bool post, double timeout);
    /// Advances the transfers in flight and marks those finished done.
    void Poll();
    /// Has the local requests started before this call answered and marks them done.
    void ServeLocal();
    void Track(std::unique_ptr<SendStruct> ss);
    /// The error text of a finished request, logged (see above); empty for a success.
    static std::string ErrorOf(const SendStruct& ss);
    /// The transfer's own error (network, time-out, reply too large), empty when an answer came;
    /// `status` gets its HTTP status.
    static std::string TransferError(const SendStruct& ss, long& status);
    static std::size_t WriteReply(char* data, std::size_t size, std::size_t count, void* user);
    /// The page's fetch callback: marks the request of `request` (emscripten_fetch_t) done.
    static void FetchDone(void* request);

    Options m_options;
    void* m_multi = nullptr; ///< CURLM
    std::vector<std::unique_ptr<SendStruct>> ssPool;
    std::vector<std::unique_ptr<SendStruct>> m_untracked;
    std::uint64_t m_clears = 0;
};

} // namespace OrvelBasic::Common
