#pragma once

#include "server/Reply.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::server {

/// What a folder of static files serves, and how.
struct StaticFilesDef {
    std::filesystem::path root;
    /// Largest file served, in bytes; larger ones answer 404.
    std::size_t maxFileBytes = 8u << 20;
    /// Files served for the empty path, the first that exists; none = the empty path is refused.
    std::vector<std::string> indexFiles;
    /// Text, scripts, wasm and data packages go gzip-compressed to clients that accept it: each file
    /// is compressed once and kept in memory until it changes on disk.
    bool compress = false;
};

/// Read-only files of one folder served under a URL prefix (the pictures of the stand-in ad
/// network's campaigns, the web game). Only regular files inside the folder are served: a path
/// with empty, "." or ".." parts, backslashes, control characters or a colon is refused, and so is
/// a file that a symbolic link places outside the folder. Every reply has an ETag (size and
/// modification time) and asks caches to check it again before reuse, so a rebuilt game is never
/// served stale and an unchanged one costs a 304. Safe to call from many threads at once.
class StaticFiles {
public:
    /// Largest file served by default, in bytes.
    static constexpr std::size_t kMaxFileBytes = 8u << 20;
    /// Longest relative path accepted, in bytes.
    static constexpr std::size_t kMaxPathBytes = 512;
    /// Compressed files kept in memory at most, in bytes all told; beyond it files go uncompressed.
    static constexpr std::size_t kMaxCacheBytes = 256u << 20;

    /// Serves the files below `def.root` (made absolute and canonical now; a missing folder serves nothing).
    explicit StaticFiles(StaticFilesDef def);
    /// Serves the files below `root` with the defaults.
    explicit StaticFiles(const std::filesystem::path& root);

    /// The reply for `relative` (the URL path after the prefix, already percent-decoded): 200 with
    /// the file and its content type, 304 when `ifNoneMatch` names its current ETag, 403 for a
    /// refused path, 404 when there is no such file. Gzip-compressed when `acceptsGzip` and the
    /// folder compresses.
    Reply Get(std::string_view relative, bool acceptsGzip = false, std::string_view ifNoneMatch = {}) const;

    /// Compresses the files directly in the folder now (when the folder compresses), so the first
    /// client does not wait for it; the number of files now kept compressed. Takes a while (about
    /// a second for the web game): call it off the serving threads.
    std::size_t Precompress() const;

    /// "image/png", "application/wasm" and the like by file extension; "application/octet-stream" for others.
    static std::string_view ContentType(const std::filesystem::path& file);

private:
    struct Compressed {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const std::string> gzip; ///< null when compressing did not make it smaller
    };

    /// True when `file` at this size and time is in the cache; `gzip` is then its compressed body
    /// (null when compressing did not make it smaller).
    bool CachedGzip(const std::filesystem::path& file, std::uintmax_t size,
                    std::filesystem::file_time_type modified, std::shared_ptr<const std::string>& gzip) const;
    /// The compressed body of `raw` (the file's content), made now unless another thread just did.
    std::shared_ptr<const std::string> CompressedBody(const std::filesystem::path& file, std::uintmax_t size,
                                                      std::filesystem::file_time_type modified,
                                                      const std::string& raw) const;

    StaticFilesDef m_def;
    std::filesystem::path m_root; ///< canonical; empty when the folder does not exist
    mutable std::mutex m_cacheMutex;
    mutable std::map<std::filesystem::path, Compressed> m_cache;
    mutable std::size_t m_cacheBytes = 0;
    mutable std::mutex m_compressMutex; ///< one file is compressed at a time
};

} // namespace halvex::server
