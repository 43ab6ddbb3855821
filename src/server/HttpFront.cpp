#include "server/HttpFront.h"

#include "server/ServerLog.h"
#include "server/WorkPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace halvex::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

// The wait of a connection that is closing after a refusal: it reads and drops what the client
// still sends, so the refusal is not lost to a reset, for at most this long.
constexpr std::chrono::milliseconds kLinger{2000};

std::string Seconds(std::chrono::milliseconds d) {
    const auto tenths = d.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

bool IsHttpError(const ErrorCode& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category();
}

class Session;

// The open connections: their number against the cap, and a way to find the ones idle the longest.
// Sessions note when they fell idle themselves, so a request takes no lock here.
class ConnectionTable {
public:
    using List = std::list<std::weak_ptr<Session>>;
    using Candidates = std::deque<std::pair<std::int64_t, std::weak_ptr<Session>>>;

    // A session's place in the list; guarded by the table's mutex.
    struct Links {
        List::iterator all;
    };

    void Add(const std::shared_ptr<Session>& session, Links& links) {
        std::lock_guard lock(m_mutex);
        links.all = m_all.insert(m_all.end(), session);
        ++m_count;
        m_peak = std::max(m_peak, m_count.load());
    }

    void Remove(Links& links) {
        {
            std::lock_guard lock(m_mutex);
            m_all.erase(links.all);
            --m_count;
        }
        m_changed.notify_all();
    }

    // Up to `count` idle sessions with the time each fell idle, the longest idle first.
    Candidates OldestIdle(std::size_t count) const;

    std::vector<std::shared_ptr<Session>> Snapshot() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<Session>> out;
        out.reserve(m_all.size());
        for (const auto& weak : m_all) {
            if (auto s = weak.lock()) {
                out.push_back(std::move(s));
            }
        }
        return out;
    }

    std::size_t Count() const { return m_count; }

    // The most connections open at once since the last call, which starts counting anew.
    std::size_t TakePeak() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_peak, m_count);
    }

    // True when every connection closed before `deadline`.
    bool WaitEmpty(Clock::time_point deadline) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_until(lock, deadline, [this] { return m_count == 0; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    List m_all;
    std::atomic<std::size_t> m_count{0};
    std::size_t m_peak = 0;
};

// A warning that a flood would repeat for every connection: written at most once a second.
class RareWarning {
public:
    void Write(const std::string& text) {
        const auto now = Clock::now();
        std::lock_guard lock(m_mutex);
        if (now - m_last < std::chrono::seconds(1)) {
            ++m_skipped;
            return;
        }
        m_last = now;
        const std::size_t skipped = std::exchange(m_skipped, 0);
        ServerLogWrite(ServerLogLevel::Warning,
                       text + (skipped ? " (" + std::to_string(skipped) + " more like it)" : ""));
    }

private:
    std::mutex m_mutex;
    Clock::time_point m_last{};
    std::size_t m_skipped = 0;
};

} // namespace

struct HttpFront::Impl {
    HttpOptions options;
    std::vector<Route> routes;
    WorkPool* pool = nullptr;
    ConnectionTable table; // before the contexts: sessions leave it as the contexts destroy them
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::vector<std::thread> threads;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::optional<asio::steady_timer> trimTimer;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::mutex stopMutex;
    bool stopped = false;
    RareWarning acceptWarning;
    RareWarning capWarning;
    RareWarning slowWarning; // a flood of slow clients would otherwise fill the log

    void Accept();
    void OnAccept(const ErrorCode& ec, tcp::socket socket);
    bool EvictOldestIdle();
    ConnectionTable::Candidates evictionCandidates; // the acceptor's thread only
    std::size_t nextContext = 0;
    void TrimLater();
};

namespace {

// One connection: reads a request, has its route's handler run on the work pool, writes the reply,
// and waits for the next. Lives on one I/O thread; other threads reach it only by posting there.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpFront::Impl& front, tcp::socket socket)
        : m_front(front), m_socket(std::move(socket)), m_timer(m_socket.get_executor()),
          m_buffer(front.options.limits.maxHeadBytes + 64 * 1024) {}

    ~Session() { m_front.table.Remove(links); }

    ConnectionTable::Links links;

    asio::any_io_executor Executor() { return m_socket.get_executor(); }

    void Start() {
        ErrorCode ec;
        // Small replies: without this, Nagle and delayed acknowledgements add 40 ms to requests.
        m_socket.set_option(tcp::no_delay(true), ec);
        m_socket.non_blocking(true, ec); // a reply written at once never waits: see Answer
        WaitForRequest();
    }

    // When the connection fell idle (steady clock, nanoseconds); -1 while it is not idle.
    std::int64_t IdleSince() const { return m_idleSince.load(std::memory_order_relaxed); }

    // The cap was reached and this connection has been idle the longest, since `since`.
    void Evict(std::int64_t since) {
        std::lock_guard lock(m_handoff);
        if (m_phase == Phase::Idle && IdleSince() == since) {
            Close();
        }
    }

    // The server stops: what is not being answered closes now; an answer being made still goes out.
    void Drain() {
        std::lock_guard lock(m_handoff);
        if (m_phase == Phase::Idle || m_phase == Phase::Head || m_phase == Phase::Body) {
            Close();
        }
    }

private:
    enum class Phase { Idle, Head, Body, Busy, Writing, Lingering, Closed };

    const HttpLimits& Limits() const { return m_front.options.limits; }

    // One deadline at a time; a timer that fires cancels the socket's operation in progress, whose
    // handler then sees m_timedOut.
    void Arm(Clock::time_point deadline) {
        m_timedOut = false;
        m_timer.expires_at(deadline);
        m_timer.async_wait([self = shared_from_this(), generation = ++m_timerGeneration](ErrorCode ec) {
            if (ec || generation != self->m_timerGeneration) {
                return;
            }
            self->m_timedOut = true;
            self->m_socket.cancel(ec);
        });
    }

    Clock::duration AtRate(std::size_t bytes) const {
        const std::size_t rate = std::max<std::size_t>(1, Limits().minBytesPerSecond);
        return std::chrono::milliseconds(bytes * 1000 / rate);
    }

    void WaitForRequest() {
        m_phase = Phase::Idle;
        m_parser.reset();
        if (m_front.stopping) {
            Close();
            return;
        }
        if (m_buffer.size() > 0) { // a pipelined request is already here
            ReadHead();
            return;
        }
        // An idle connection keeps no buffer: thousands of them cost little.
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_idleSince.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        Arm(Clock::now() + Limits().idle);
        m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](ErrorCode ec) {
            self->m_idleSince.store(-1, std::memory_order_relaxed);
            if (ec || self->m_phase != Phase::Idle) {
                self->Close(); // timed out, evicted, drained or broken
                return;
            }
            self->ReadHead();
        });
    }

    void ReadHead() {
        m_phase = Phase::Head;
        m_version = 11;
        m_headOnly = false;
        m_parser = std::make_unique<http::request_parser<http::string_body>>();
        m_parser->header_limit(static_cast<std::uint32_t>(Limits().maxHeadBytes));
        m_parser->body_limit(Limits().maxBodyBytes);
        Arm(Clock::now() + Limits().head);
        http::async_read_header(m_socket, m_buffer, *m_parser,
                                [self = shared_from_this()](ErrorCode ec, std::size_t) { self->OnHead(ec); });
    }

    void OnHead(const ErrorCode& ec) {
        if (m_phase != Phase::Head) {
            return; // closed meanwhile
        }
        if (ec) {
            if (m_timedOut) {
                Refuse(408, "the request head did not arrive within " + Seconds(Limits().head));
            } else if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
                Refuse(431, "request head over " + std::to_string(Limits().maxHeadBytes) + " bytes");
            } else if (ec == http::error::body_limit) {
                const auto declared = m_parser->get()[http::field::content_length];
                Refuse(413, "body of " + Printable(std::string_view(declared.data(), declared.size())) +
                                " bytes is over the limit");
            } else if (IsHttpError(ec) && ec != http::error::end_of_stream &&
                       ec != http::error::partial_message) {
                Refuse(400, "malformed request: " + ec.message());
            } else {
                Close(); // the client went away
            }
            return;
        }
        const auto& request = m_parser->get();
        m_method = std::string(request.method_string());
        m_target = std::string(request.target());
        m_keepAlive = request.keep_alive();
        m_version = request.version();
        m_headOnly = request.method() == http::verb::head;
        m_route = nullptr;
        m_acceptsGzip = AcceptsGzip(request[http::field::accept_encoding]);
        m_ifNoneMatch = std::string(request[http::field::if_none_match]);
        m_extra.clear();
        if (!m_front.options.corsOrigins.Empty()) {
            // A reply that depends on the Origin field says so to caches, whichever origin asked.
            m_extra.emplace_back("Vary", "Origin");
            const auto origin = request[http::field::origin];
            m_corsOrigin = std::string(origin.data(), origin.size());
            m_corsAllowed = m_front.options.corsOrigins.Allows(m_corsOrigin);
        }
        if (std::optional<Reply> refusal = Match(request.method())) {
            // Nothing of the body is read: the connection closes after the reply unless there is none.
            Answer(std::move(*refusal), {}, !m_parser->is_done());
            return;
        }
        if (m_parser->is_done()) {
            Dispatch();
            return;
        }
        if (beast::iequals(request[http::field::expect], "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            m_phase = Phase::Writing;
            Arm(Clock::now() + Limits().writeGrace);
            asio::async_write(m_socket, asio::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](ErrorCode e, std::size_t) {
                                  if (e) {
                                      self->Close();
                                  } else {
                                      self->ReadBody();
                                  }
                              });
            return;
        }
        ReadBody();
    }

    // The route for the request's path and method; a refusal (400, 404, 405) when there is none.
    std::optional<Reply> Match(http::verb method) {
        std::string path;
        if (!DecodePath(m_target, path)) {
            return Protocol(400, "bad request target \"" + Printable(m_target) + "\"");
        }
        m_target = path;
        if (method == http::verb::options && !m_front.options.corsOrigins.Empty()) {
            // A preflight asks about the route whatever method it will use.
            const RouteMatch any = MatchRoute(m_front.routes, path, true, true);
            if (any.route) {
                return Preflight(*any.route);
            }
        }
        const bool get = method == http::verb::get || method == http::verb::head;
        RouteMatch match = MatchRoute(m_front.routes, path, get, method == http::verb::post);
        if (!match.route) {
            if (match.status == 405) {
                m_allow = match.allowGet ? "GET, HEAD" : "POST";
            }
            return RouteRefusal(match);
        }
        m_route = match.route;
        m_rest = std::move(match.rest);
        return std::nullopt;
    }

    // The browser asks whether a page of its origin may send this request; its answer is kept for
    // Access-Control-Max-Age seconds.
    Reply Preflight(const Route& route) {
        const auto& request = m_parser->get();
        const auto asked = request[http::field::access_control_request_method];
        const bool methodOk = route.get ? asked == "GET" || asked == "HEAD" : asked == "POST";
        if (!m_corsAllowed) {
            return Protocol(403, "cross-origin request from an origin not allowed: \"" +
                                     Printable(m_corsOrigin) + "\"");
        }
        if (!methodOk) {
            return Protocol(403, "cross-origin " + Printable(std::string(asked.data(), asked.size())) +
                                     " not allowed on " + Printable(m_target));
        }
        Reply r;
        r.status = 204;
        r.contentType.clear();
        r.headers = {{"Access-Control-Allow-Methods", route.get ? "GET, HEAD" : "POST"},
                     {"Access-Control-Allow-Headers", "Content-Type"},
                     {"Access-Control-Max-Age", "600"}};
        return r;
    }

    static bool AcceptsGzip(beast::string_view field) {
        // "gzip", "gzip;q=0.8", "deflate, gzip": any mention but one with q=0.
        for (std::size_t at = 0; at < field.size();) {
            const std::size_t end = std::min(field.find(',', at), field.size());
            beast::string_view part = field.substr(at, end - at);
            at = end + 1;
            while (!part.empty() && part.front() == ' ') {
                part.remove_prefix(1);
            }
            const std::size_t semi = std::min(part.find(';'), part.size());
            beast::string_view name = part.substr(0, semi);
            while (!name.empty() && name.back() == ' ') {
                name.remove_suffix(1);
            }
            if (beast::iequals(name, "gzip")) {
                const std::string params(part.substr(semi));
                const std::size_t q = params.find("q=");
                return q == std::string::npos || std::strtod(params.c_str() + q + 2, nullptr) > 0;
            }
        }
        return false;
    }

    void ReadBody() {
        m_phase = Phase::Body;
        m_bodyStart = Clock::now();
        m_bodyBytes = 0;
        ReadBodySome();
    }

    // The body must come at the minimum rate after its grace: each byte received moves the
    // deadline on by its share, up to the longest any body may take.
    void ReadBodySome() {
        const Clock::time_point deadline =
            std::min(m_bodyStart + Limits().bodyGrace + AtRate(m_bodyBytes), m_bodyStart + Limits().bodyMax);
        Arm(deadline);
        http::async_read_some(
            m_socket, m_buffer, *m_parser,
            [self = shared_from_this()](ErrorCode ec, std::size_t bytes) { self->OnBody(ec, bytes); });
    }

    void OnBody(const ErrorCode& ec, std::size_t bytes) {
        if (m_phase != Phase::Body) {
            return;
        }
        m_bodyBytes += bytes;
        if (ec) {
            if (m_timedOut) {
                const auto declared = m_parser->content_length();
                Refuse(408, "the request body did not arrive in time (" + std::to_string(m_bodyBytes) +
                                (declared ? " of " + std::to_string(*declared) : "") + " bytes)");
            } else if (ec == http::error::body_limit) {
                Refuse(413, "body over " + std::to_string(Limits().maxBodyBytes) + " bytes");
            } else if (IsHttpError(ec) && ec != http::error::end_of_stream &&
                       ec != http::error::partial_message) {
                Refuse(400, "malformed request body: " + ec.message());
            } else {
                Close();
            }
            return;
        }
        if (m_parser->is_done()) {
            Dispatch();
        } else {
            ReadBodySome();
        }
    }

    // Hands the request to the work pool. The pool thread writes the reply itself and sets the
    // connection waiting again, so neither the reply nor the next request waits for an I/O thread
    // to wake. Nothing else touches the session while it is Busy: its timer is disarmed, and Drain
    // and Evict wait on m_handoff. What the socket does next completes on the session's thread.
    void Dispatch() {
        m_phase = Phase::Busy;
        m_timer.cancel();
        ++m_timerGeneration;
        std::string body = std::move(m_parser->get().body());
        m_bodyBytes = body.size();
        m_parser.reset();
        const Route* route = m_route;
        auto job = [self = shared_from_this(), route, rest = std::move(m_rest), body = std::move(body)] {
            const Request request{rest, body, self->m_acceptsGzip, self->m_ifNoneMatch};
            self->Answer(route->handler(request), {}, false);
        };
        if (!m_front.pool->TryPost(std::move(job))) {
            Reply r = Protocol(503, "the storage queue is full (" +
                                        std::to_string(m_front.pool->QueueLimit()) + " requests waiting)");
            Answer(std::move(r), "1", false);
        }
    }

    // A refusal made by the front itself (not by a handler): logged at warning whatever its status.
    Reply Protocol(int status, std::string reason) {
        Reply r;
        r.status = status;
        r.body = reason;
        r.contentType = "text/plain; charset=utf-8";
        r.reason = std::move(reason);
        m_protocolRefusal = true;
        return r;
    }

    void Refuse(int status, std::string reason) {
        Reply r = Protocol(status, std::move(reason));
        Answer(std::move(r), {}, true);
    }

    void Log(const Reply& reply) const {
        if (reply.status == 408) {
            m_front.slowWarning.Write("server: refused (408): " + reply.reason);
        } else if (!reply.reason.empty()) {
            const ServerLogLevel level = m_protocolRefusal     ? ServerLogLevel::Warning
                                         : reply.status >= 500 ? ServerLogLevel::Error
                                         : reply.routine       ? ServerLogLevel::Info
                                                               : ServerLogLevel::Warning;
            ServerLogWrite(level, "server: refused (" + std::to_string(reply.status) +
                                      "): " + Printable(reply.reason));
        } else if (reply.status >= 400) {
            ServerLogWrite(ServerLogLevel::Warning, "server: refused (" + std::to_string(reply.status) +
                                                        "): " + Printable(m_method + " " + m_target));
        } else if (ServerLogEnabled(ServerLogLevel::Debug)) {
            ServerLogWrite(ServerLogLevel::Debug, "server: " + Printable(m_method + " " + m_target) + " " +
                                                      std::to_string(reply.status) + " (" +
                                                      std::to_string(m_bodyBytes) + " -> " +
                                                      std::to_string(reply.body.size()) + " bytes)");
        }
    }

    // Writes the reply; `retryAfter` non-empty adds that header, `close` ends the connection after.
    void Answer(Reply reply, std::string_view retryAfter, bool close) {
        std::lock_guard lock(m_handoff);
        if (m_phase == Phase::Closed) {
            return;
        }
        Log(reply);
        m_protocolRefusal = false;
        const bool keepAlive = m_keepAlive && !close && !m_front.stopping;
        const auto status = static_cast<unsigned>(reply.status);
        std::string& head = m_outHead;
        head = m_version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
        head += std::to_string(status);
        head += ' ';
        const beast::string_view phrase = http::obsolete_reason(static_cast<http::status>(status));
        head.append(phrase.data(), phrase.size());
        const std::string& body = reply.sharedBody ? *reply.sharedBody : reply.body;
        if (!reply.contentType.empty()) {
            head += "\r\nContent-Type: " + reply.contentType;
        }
        // Neither carries a body, and a 304 must not claim the length of one it leaves out.
        if (status != 204 && status != 304) {
            head += "\r\nContent-Length: " + std::to_string(body.size());
        }
        for (const auto& fields : {std::cref(reply.headers), std::cref(m_extra)}) {
            for (const auto& [name, value] : fields.get()) {
                head += "\r\n" + name + ": " + value;
            }
        }
        m_extra.clear();
        if (m_corsAllowed) {
            head += "\r\nAccess-Control-Allow-Origin: " + m_corsOrigin;
            m_corsAllowed = false;
        }
        if (!m_allow.empty()) {
            head += "\r\nAllow: " + m_allow;
            m_allow.clear();
        }
        if (!retryAfter.empty()) {
            head += "\r\nRetry-After: ";
            head += retryAfter;
        }
        if (!keepAlive) {
            head += "\r\nConnection: close";
        } else if (m_version == 10) {
            head += "\r\nConnection: keep-alive";
        }
        head += "\r\n\r\n";
        if (m_headOnly || status == 204 || status == 304) {
            m_outBody.clear();
        } else if (reply.sharedBody) {
            m_outShared = std::move(reply.sharedBody);
        } else {
            m_outBody = std::move(reply.body);
        }
        const std::string& outBody = m_outShared ? *m_outShared : m_outBody;
        m_phase = Phase::Writing;
        // Most replies fit the socket's buffer and go out at once, from whichever thread made them;
        // only the rest of a large one waits for the socket on the I/O thread.
        ErrorCode ec;
        const std::array<asio::const_buffer, 2> out = {asio::buffer(m_outHead), asio::buffer(outBody)};
        const std::size_t written = m_socket.write_some(out, ec);
        if (ec && ec != asio::error::would_block) {
            Close();
            return;
        }
        const std::size_t total = m_outHead.size() + outBody.size();
        if (written == total) {
            AfterReply(keepAlive);
            return;
        }
        std::array<asio::const_buffer, 2> rest = out;
        const std::size_t fromHead = std::min(written, m_outHead.size());
        rest[0] += fromHead;
        rest[1] += written - fromHead;
        Arm(Clock::now() + Limits().writeGrace + AtRate(total - written));
        asio::async_write(m_socket, rest, [self = shared_from_this(), keepAlive](ErrorCode e, std::size_t) {
            if (e || self->m_phase != Phase::Writing) {
                self->Close();
            } else {
                self->AfterReply(keepAlive);
            }
        });
    }

    void AfterReply(bool keepAlive) {
        if (m_outBody.capacity() > 4096) {
            std::string().swap(m_outBody); // an idle connection keeps no reply
        }
        m_outBody.clear();
        m_outShared.reset();
        m_target.clear();
        if (keepAlive) {
            WaitForRequest();
        } else {
            Linger();
        }
    }

    // Ends a connection whose client may still be sending: stop sending, drop what arrives until
    // the client closes or kLinger passes, then close.
    void Linger() {
        m_phase = Phase::Lingering;
        ErrorCode ec;
        m_socket.shutdown(tcp::socket::shutdown_send, ec);
        if (ec) {
            Close();
            return;
        }
        Arm(Clock::now() + kLinger);
        DropInput();
    }

    void DropInput() {
        m_buffer.clear();
        m_socket.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](ErrorCode ec, std::size_t) {
                                     if (ec || self->m_phase != Phase::Lingering) {
                                         self->Close();
                                     } else {
                                         self->DropInput();
                                     }
                                 });
    }

    void Close() {
        if (m_phase == Phase::Closed) {
            return;
        }
        m_phase = Phase::Closed;
        ++m_timerGeneration;
        m_timer.cancel();
        ErrorCode ec;
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
    }

    HttpFront::Impl& m_front;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    beast::flat_buffer m_buffer;
    // Made for each request and reply only: an idle connection keeps neither.
    std::unique_ptr<http::request_parser<http::string_body>> m_parser;
    std::string m_outHead; // the reply being written
    std::string m_outBody;
    std::shared_ptr<const std::string> m_outShared; // a cached body, sent instead of m_outBody
    // Held while a reply is made and the connection goes back to waiting, which a pool thread may
    // do: Drain and Evict, posted from other threads, then wait for it to finish.
    std::mutex m_handoff;
    std::atomic<Phase> m_phase{Phase::Idle}; // read by Drain and Evict while a pool thread answers
    std::atomic<std::int64_t> m_idleSince{-1};
    bool m_timedOut = false;
    std::atomic<unsigned> m_timerGeneration{0}; // read by a stale timer handler likewise
    Clock::time_point m_bodyStart{};
    std::size_t m_bodyBytes = 0;
    // The request being answered.
    const Route* m_route = nullptr;
    std::string m_rest;
    std::string m_method;
    std::string m_target; // the decoded path once matched
    std::string m_allow;
    unsigned m_version = 11;
    bool m_keepAlive = true;
    bool m_headOnly = false;
    bool m_protocolRefusal = false;
    bool m_acceptsGzip = false;
    std::string m_ifNoneMatch;
    std::vector<std::pair<std::string, std::string>> m_extra; // fields every reply to the request gets
    std::string m_corsOrigin;
    bool m_corsAllowed = false; // the request came from a listed origin
};

ConnectionTable::Candidates ConnectionTable::OldestIdle(std::size_t count) const {
    // Every session is held while the lock is: one released in here could end and take the lock.
    std::vector<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions.reserve(m_all.size());
        for (const auto& weak : m_all) {
            if (auto session = weak.lock()) {
                sessions.push_back(std::move(session));
            }
        }
    }
    std::vector<std::pair<std::int64_t, Session*>> idle;
    for (const auto& session : sessions) {
        if (const std::int64_t since = session->IdleSince(); since >= 0) {
            idle.emplace_back(since, session.get());
        }
    }
    count = std::min(count, idle.size());
    std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(count), idle.end());
    Candidates out;
    for (std::size_t i = 0; i < count; ++i) {
        out.emplace_back(idle[i].first, idle[i].second->weak_from_this());
    }
    return out;
}

} // namespace

void HttpFront::Impl::Accept() {
    asio::io_context& context = *contexts[nextContext++ % contexts.size()];
    acceptor->async_accept(context,
                           [this](ErrorCode ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void HttpFront::Impl::OnAccept(const ErrorCode& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor->is_open()) {
        return;
    }
    if (ec) {
        // Out of descriptors, most likely: retrying at once would spin.
        acceptWarning.Write("server: accepting a connection failed: " + ec.message());
        acceptRetry->expires_after(std::chrono::milliseconds(100));
        acceptRetry->async_wait([this](ErrorCode e) {
            if (!e) {
                Accept();
            }
        });
        return;
    }
    if (table.Count() >= options.maxConnections) {
        if (!EvictOldestIdle()) {
            ErrorCode ignored;
            socket.close(ignored);
            capWarning.Write("server: refused a connection: " + std::to_string(options.maxConnections) +
                             " connections are open and none is idle");
            Accept();
            return;
        }
    }
    // The session is made on its own thread, apart from the socket's state in the reactor (kept
    // there for reuse), so more of its memory can go back to the system when it ends.
    const asio::any_io_executor executor = socket.get_executor();
    asio::post(executor, [this, socket = std::move(socket)]() mutable {
        auto session = std::make_shared<Session>(*this, std::move(socket));
        table.Add(session, session->links);
        session->Start();
    });
    Accept();
}

// Closes the connection idle the longest; false when none is idle. The oldest few are found at once
// and used up one by one, so a flood at the cap costs one look over the connections per batch.
bool HttpFront::Impl::EvictOldestIdle() {
    for (int look = 0; look < 2; ++look) {
        while (!evictionCandidates.empty()) {
            auto [since, weak] = std::move(evictionCandidates.front());
            evictionCandidates.pop_front();
            std::shared_ptr<Session> session = weak.lock();
            if (session && session->IdleSince() == since) { // still idle since then: still the oldest
                asio::post(session->Executor(), [session, since] { session->Evict(since); });
                return true;
            }
        }
        if (look == 0) {
            evictionCandidates = table.OldestIdle(std::max<std::size_t>(1, options.maxConnections / 64));
        }
    }
    return false;
}

// After a crowd of connections has gone, the allocator keeps what they used; handing it back to the
// system lets the server's memory return to its size before the crowd.
void HttpFront::Impl::TrimLater() {
    constexpr std::size_t kCrowd = 1000;
    trimTimer->expires_after(std::chrono::seconds(5));
    trimTimer->async_wait([this](ErrorCode ec) {
        if (ec) {
            return;
        }
        if (table.TakePeak() >= table.Count() + kCrowd) {
            malloc_trim(0);
        }
        TrimLater();
    });
}

HttpFront::HttpFront(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

HttpFront::~HttpFront() {
    Stop();
}

std::unique_ptr<HttpFront> HttpFront::Start(const HttpOptions& options, std::vector<Route> routes,
                                            WorkPool& pool, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->options.ioThreads = std::max<std::size_t>(1, options.ioThreads);
    impl->options.maxConnections = std::max<std::size_t>(1, options.maxConnections);
    impl->routes = std::move(routes);
    impl->pool = &pool;
    for (std::size_t i = 0; i < impl->options.ioThreads; ++i) {
        impl->contexts.push_back(std::make_unique<asio::io_context>(1));
    }
    asio::io_context& first = *impl->contexts.front();
    const std::string where = options.host + ":" + std::to_string(options.port);

    ErrorCode ec;
    asio::ip::address address = asio::ip::make_address(options.host, ec);
    if (ec) {
        tcp::resolver resolver(first);
        const auto results = resolver.resolve(options.host, std::to_string(options.port), ec);
        if (ec || results.empty()) {
            error = "cannot listen on " + where + ": " + (ec ? ec.message() : "no address");
            return nullptr;
        }
        address = results.begin()->endpoint().address();
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    impl->acceptor.emplace(first);
    tcp::acceptor& acceptor = *impl->acceptor;
    // Address reuse only, never port sharing: a second server on a busy port must fail to start.
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + where + ": " + ec.message();
        return nullptr;
    }
    impl->port = acceptor.local_endpoint(ec).port();
    impl->acceptRetry.emplace(first);
    impl->Accept();
    impl->trimTimer.emplace(first);
    impl->TrimLater();
    for (auto& context : impl->contexts) {
        impl->guards.push_back(asio::make_work_guard(*context));
        impl->threads.emplace_back([&io = *context] { io.run(); });
    }
    return std::unique_ptr<HttpFront>(new HttpFront(std::move(impl)));
}

int HttpFront::Port() const {
    return m_impl->port;
}

std::size_t HttpFront::OpenConnections() const {
    return m_impl->table.Count();
}

void HttpFront::Stop() {
    Impl& impl = *m_impl;
    std::lock_guard lock(impl.stopMutex);
    if (impl.stopped) {
        return;
    }
    impl.stopped = true;
    impl.stopping = true;
    asio::post(*impl.contexts.front(), [&impl] {
        ErrorCode ec;
        impl.acceptor->close(ec);
        impl.acceptRetry->cancel();
        impl.trimTimer->cancel();
    });
    for (const std::shared_ptr<Session>& session : impl.table.Snapshot()) {
        asio::post(session->Executor(), [session] { session->Drain(); });
    }
    // Replies being written have their write deadline; this only guards against a stuck handler.
    constexpr auto kDrainLimit = std::chrono::seconds(30);
    if (!impl.table.WaitEmpty(Clock::now() + kDrainLimit)) {
        ServerLogWrite(ServerLogLevel::Warning, "server: " + std::to_string(impl.table.Count()) +
                                                    " connections still open after 30 s; closing them");
    }
    impl.guards.clear();
    for (auto& context : impl.contexts) {
        context->stop();
    }
    for (std::thread& t : impl.threads) {
        t.join();
    }
}

} // namespace halvex::server
