#pragma once

#include "server/GameService.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace halvex::server {

/// Read-only files of one folder served under a URL prefix (the pictures of the stand-in ad
/// network's campaigns). Only regular files inside the folder are served: a path with empty,
/// "." or ".." parts, backslashes, control characters or a colon is refused, and so is a file
/// that a symbolic link places outside the folder. Safe to call from many threads at once.
class StaticFiles {
public:
    /// Largest file served, in bytes; larger ones answer 404.
    static constexpr std::size_t kMaxFileBytes = 8u << 20;
    /// Longest relative path accepted, in bytes.
    static constexpr std::size_t kMaxPathBytes = 512;

    /// Serves the files below `root` (made absolute and canonical now; a missing folder serves nothing).
    explicit StaticFiles(const std::filesystem::path& root);

    /// The reply for `relative` (the URL path after the prefix, already percent-decoded): 200 with
    /// the file and its content type, 403 for a refused path, 404 when there is no such file.
    Reply Get(std::string_view relative) const;

    /// "image/png" and the like by file extension; "application/octet-stream" for others.
    static std::string_view ContentType(const std::filesystem::path& file);

private:
    std::filesystem::path m_root; ///< canonical; empty when the folder does not exist
};

} // namespace halvex::server
