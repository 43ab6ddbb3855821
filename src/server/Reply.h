#pragma once

#include <string>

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
};

} // namespace halvex::server
