#pragma once

#include "server/CorsOrigins.h"
#include "server/HttpLimits.h"
#include "server/Reply.h"
#include "server/Routes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::server {

class WorkPool;

/// Where and how the front listens.
struct HttpOptions {
    std::string host;
    int port = 0;                   ///< 0 = a free port
    std::size_t ioThreads = 1;      ///< threads running the sockets
    std::size_t maxConnections = 1; ///< open connections at most; the oldest idle one closes first
    HttpLimits limits;
    /// The browser pages' origins allowed to call every route across origins; empty = none, and no
    /// cross-origin header is sent.
    CorsOrigins corsOrigins;
};

/// The event-driven HTTP/1.1 front: a few I/O threads serve every connection, each with deadlines
/// for its request head, body (a minimum rate) and idle keep-alive time. Handlers run on a work pool
/// and never on an I/O thread; a full pool queue is answered 503 with Retry-After. A wrong method on
/// a known path is answered 405 with Allow, an unknown path 404. Every request is logged as
/// ServerLog describes. A listed origin's preflight (OPTIONS with Access-Control-Request-Method) is
/// answered 204 with what it may send, and every reply to it names that origin; an unlisted
/// origin's preflight is refused 403. Knows nothing of what the routes do.
class HttpFront {
public:
    /// Binds (without sharing the port with another process), listens and starts the I/O threads;
    /// null with `error` set when the address cannot be listened on. `pool` must outlive the front.
    static std::unique_ptr<HttpFront> Start(const HttpOptions& options, std::vector<Route> routes,
                                            WorkPool& pool, std::string& error);
    /// Stops (see Stop).
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    /// The bound port.
    int Port() const;
    /// The connections open now.
    std::size_t OpenConnections() const;
    /// Stops accepting, closes idle and half-read connections, lets requests being handled answer
    /// (with Connection: close), then stops the I/O threads. Idempotent.
    void Stop();

    struct Impl;

private:
    explicit HttpFront(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace halvex::server
