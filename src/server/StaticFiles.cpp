#include "server/StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>
#include <zlib.h>

namespace halvex::server {

namespace {

// The body is one of two fixed phrases, while the specific cause goes into reason. Only 404 is
// marked routine.
Reply Refuse(int status, std::string reason) {
    Reply r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = status == 404 ? "not found" : "forbidden";
    r.reason = std::move(reason);
    r.routine = status == 404;
    return r;
}

// Why a relative path is refused, or empty when it is acceptable.
std::string PathProblem(std::string_view relative) {
    if (relative.empty() || relative.size() > StaticFiles::kMaxPathBytes) {
        return "empty or over-long static path";
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative, and the < 0x20
    // test would refuse UTF-8 names.
    if (std::any_of(relative.begin(), relative.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F || c == '\\' || c == ':';
        })) {
        return "control character, backslash or colon in a static path";
    }
    std::size_t start = 0;
    // The <= lets a trailing slash yield a last, empty part: for "a/" the second pass starts at 2,
    // equal to the size, and the path is refused.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return "empty, '.' or '..' part in a static path";
        }
        start = end + 1;
    }
    return {};
}

// Gzip of `raw` at the default level; empty when zlib fails.
std::string Gzip(const std::string& raw) {
    z_stream z{};
    // 15 window bits, plus 16 for a gzip header instead of zlib's.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

// Pictures and sounds are compressed already; these are worth compressing.
bool Compressible(std::string_view contentType) {
    return contentType.starts_with("text/") || contentType == "application/wasm" ||
           contentType == "application/json" || contentType == "application/octet-stream" ||
           contentType == "image/svg+xml";
}

std::string ETag(std::uintmax_t size, std::filesystem::file_time_type modified) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%jx-%llx\"", size,
                  static_cast<unsigned long long>(modified.time_since_epoch().count()));
    return tag;
}

// True when an If-None-Match field ("*", one tag or a list, weak or not) names `tag`.
bool Matches(std::string_view ifNoneMatch, std::string_view tag) {
    if (ifNoneMatch == "*") {
        return true;
    }
    for (std::size_t at = ifNoneMatch.find(tag); at != std::string_view::npos;
         at = ifNoneMatch.find(tag, at + 1)) {
        const bool startOk = at == 0 || ifNoneMatch[at - 1] == ' ' || ifNoneMatch[at - 1] == ',' ||
                             (at >= 2 && ifNoneMatch.substr(at - 2, 2) == "W/");
        const std::size_t end = at + tag.size();
        if (startOk && (end == ifNoneMatch.size() || ifNoneMatch[end] == ',' || ifNoneMatch[end] == ' ')) {
            return true;
        }
    }
    return false;
}

} // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root)
    : StaticFiles([&root] {
          StaticFilesDef def;
          def.root = root;
          return def;
      }()) {}

StaticFiles::StaticFiles(StaticFilesDef def) : m_def(std::move(def)) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(std::filesystem::absolute(m_def.root, ec), ec);
    if (!ec && std::filesystem::is_directory(canonical, ec)) {
        m_root = std::move(canonical);
    }
}

Reply StaticFiles::Get(std::string_view relative, bool acceptsGzip, std::string_view ifNoneMatch) const {
    std::error_code ec;
    if (relative.empty() && !m_root.empty()) {
        for (const std::string& index : m_def.indexFiles) {
            if (std::filesystem::is_regular_file(m_root / index, ec)) {
                relative = index;
                break;
            }
        }
    }
    if (std::string why = PathProblem(relative); !why.empty()) {
        return Refuse(403, why);
    }
    if (m_root.empty()) {
        return Refuse(404, "no static folder");
    }
    // Symbolic links are followed, then the result must still lie inside the folder.
    const auto file = std::filesystem::canonical(m_root / std::filesystem::path(std::string(relative)), ec);
    if (ec) {
        return Refuse(404, "no static file " + std::string(relative));
    }
    const auto [rootEnd, fileIt] = std::mismatch(m_root.begin(), m_root.end(), file.begin(), file.end());
    if (rootEnd != m_root.end() || fileIt == file.end()) {
        return Refuse(403, "static path leaves the folder");
    }
    if (!std::filesystem::is_regular_file(file, ec)) {
        return Refuse(404, "not a static file: " + std::string(relative));
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > m_def.maxFileBytes) {
        return Refuse(404, "static file unreadable or too large: " + std::string(relative));
    }
    const auto modified = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return Refuse(404, "static file unreadable: " + std::string(relative));
    }
    Reply reply;
    reply.contentType = std::string(ContentType(file));
    const std::string tag = ETag(size, modified);
    reply.headers = {{"ETag", tag}, {"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};
    const bool compressible = m_def.compress && Compressible(reply.contentType);
    if (compressible) {
        reply.headers.emplace_back("Vary", "Accept-Encoding");
    }
    if (!ifNoneMatch.empty() && Matches(ifNoneMatch, tag)) {
        reply.status = 304;
        return reply;
    }
    const bool gzip = compressible && acceptsGzip;
    std::shared_ptr<const std::string> packed;
    if (gzip && CachedGzip(file, size, modified, packed) && packed) {
        // Served from memory: the file itself is not read again.
        reply.sharedBody = std::move(packed);
        reply.headers.emplace_back("Content-Encoding", "gzip");
        return reply;
    }
    reply.body.resize(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    in.read(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
    if (!in) {
        return Refuse(404, "static file unreadable: " + std::string(relative));
    }
    if (gzip) {
        if (auto compressed = CompressedBody(file, size, modified, reply.body)) {
            reply.sharedBody = std::move(compressed);
            reply.body.clear();
            reply.headers.emplace_back("Content-Encoding", "gzip");
        }
    }
    return reply;
}

bool StaticFiles::CachedGzip(const std::filesystem::path& file, std::uintmax_t size,
                             std::filesystem::file_time_type modified,
                             std::shared_ptr<const std::string>& gzip) const {
    std::lock_guard lock(m_cacheMutex);
    const auto it = m_cache.find(file);
    if (it == m_cache.end() || it->second.size != size || it->second.modified != modified) {
        return false;
    }
    gzip = it->second.gzip;
    return true;
}

std::shared_ptr<const std::string> StaticFiles::CompressedBody(const std::filesystem::path& file,
                                                               std::uintmax_t size,
                                                               std::filesystem::file_time_type modified,
                                                               const std::string& raw) const {
    // A client asking for the same file meanwhile waits here, then finds it compressed.
    std::lock_guard compressing(m_compressMutex);
    if (std::shared_ptr<const std::string> gzip; CachedGzip(file, size, modified, gzip)) {
        return gzip;
    }
    std::string gzip = Gzip(raw);
    std::shared_ptr<const std::string> body;
    if (!gzip.empty() && gzip.size() < raw.size()) {
        body = std::make_shared<const std::string>(std::move(gzip));
    }
    std::lock_guard lock(m_cacheMutex);
    const auto it = m_cache.find(file);
    if (it != m_cache.end()) { // an older version of the file
        m_cacheBytes -= it->second.gzip ? it->second.gzip->size() : 0;
        m_cache.erase(it);
    }
    const std::size_t bytes = body ? body->size() : 0;
    if (m_cacheBytes + bytes > kMaxCacheBytes) {
        return body; // sent this once, not kept
    }
    m_cacheBytes += bytes;
    m_cache[file] = {size, modified, body};
    return body;
}

std::size_t StaticFiles::Precompress() const {
    if (!m_def.compress || m_root.empty()) {
        return 0;
    }
    std::size_t compressed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_root, ec)) {
        if (entry.is_regular_file(ec)) {
            const Reply r = Get(entry.path().filename().string(), true);
            compressed += r.sharedBody ? 1 : 0;
        }
    }
    return compressed;
}

std::string_view StaticFiles::ContentType(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        // Browsers compile a module while it downloads only when it comes as application/wasm.
        {".wasm", "application/wasm"},
    };
    for (const auto& [extension, type] : kTypes) {
        if (ext == extension) {
            return type;
        }
    }
    return "application/octet-stream";
}

} // namespace halvex::server
