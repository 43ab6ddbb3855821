#pragma once

#include "server/Validation.h"

#include <chrono>
#include <cstddef>

namespace halvex::server {

/// How long and how much each connection of the HTTP front may take. A client that misses a
/// deadline is answered 408 (or, idle, simply closed), so a slow client holds a socket for a
/// bounded time and never a thread.
struct HttpLimits {
    /// An open connection's wait for the first byte of its next request (also the keep-alive time).
    std::chrono::milliseconds idle{5000};
    /// From the first byte of a request head to its end.
    std::chrono::milliseconds head{10000};
    /// A request body's time before the minimum rate counts.
    std::chrono::milliseconds bodyGrace{5000};
    /// After the grace, a body (and a reply) must keep up this average rate, in bytes per second.
    std::size_t minBytesPerSecond = 8 * 1024;
    /// The longest any body may take, whatever its rate.
    std::chrono::milliseconds bodyMax{120000};
    /// A reply's time to go out, before the minimum rate counts.
    std::chrono::milliseconds writeGrace{10000};
    /// The largest request line and header fields together, in bytes (431 beyond).
    std::size_t maxHeadBytes = 8 * 1024;
    /// The largest request body, whatever its content type, in bytes (413 beyond).
    std::size_t maxBodyBytes = limits::kMaxBodyBytes;
};

} // namespace halvex::server
