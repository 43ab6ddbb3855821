#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvex::server {

/// The answer to one request, before it goes on the wire.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    /// Why the request was refused (status >= 400), for the log; empty on success.
    std::string reason;
    /// A refusal that is part of normal play (no opponent run yet): logged at info, not warning.
    bool routine = false;
    /// Further header fields ("ETag", "Content-Encoding", ...), sent as they stand.
    std::vector<std::pair<std::string, std::string>> headers;
    /// When set, sent instead of `body`: a large body kept in memory and shared by many replies.
    std::shared_ptr<const std::string> sharedBody;
};

} // namespace halvex::server
