/*
 * Answers a request path with a file from one folder. Get runs a fixed chain in which each step
 * relies on the one before: PathProblem checks the text, canonical resolves links, the result is
 * compared with the root, then type and size are tested before the body is read. Each failing step
 * leaves through Refuse, with 403 for a path that is not allowed and 404 for a file that cannot be
 * delivered. The only state is m_root, set once by the constructor and then only read.
 */
#include "server/StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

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

} // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(std::filesystem::absolute(root, ec), ec);
    if (!ec && std::filesystem::is_directory(canonical, ec)) {
        m_root = std::move(canonical);
    }
}

Reply StaticFiles::Get(std::string_view relative) const {
    if (std::string why = PathProblem(relative); !why.empty()) {
        return Refuse(403, why);
    }
    // With an empty root the join below would resolve against the working directory, and the
    // prefix comparison would match everything.
    if (m_root.empty()) {
        return Refuse(404, "no static folder");
    }
    std::error_code ec;
    // Symbolic links are followed, then the result must still lie inside the folder.
    const auto file = std::filesystem::canonical(m_root / std::filesystem::path(std::string(relative)), ec);
    if (ec) {
        return Refuse(404, "no static file " + std::string(relative));
    }
    // Whole path components are compared, so /srv/pics2/a does not count as inside /srv/pics.
    // Reaching the end of file as well means it is the folder itself.
    const auto [rootEnd, fileIt] = std::mismatch(m_root.begin(), m_root.end(), file.begin(), file.end());
    if (rootEnd != m_root.end() || fileIt == file.end()) {
        return Refuse(403, "static path leaves the folder");
    }
    if (!std::filesystem::is_regular_file(file, ec)) {
        return Refuse(404, "not a static file: " + std::string(relative));
    }
    const auto size = std::filesystem::file_size(file, ec);
    // The size is checked before the body is allocated.
    if (ec || size > kMaxFileBytes) {
        return Refuse(404, "static file unreadable or too large: " + std::string(relative));
    }
    Reply reply;
    reply.body.resize(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    in.read(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
    // A short read sets the fail state, for example when the file shrank after its size was taken.
    if (!in) {
        return Refuse(404, "static file unreadable: " + std::string(relative));
    }
    reply.contentType = std::string(ContentType(file));
    return reply;
}

std::string_view StaticFiles::ContentType(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // Lower-casing makes ".JPG" match; std::tolower needs an unsigned char value.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") {
        return "image/png";
    }
    if (ext == ".jpg" || ext == ".jpeg") {
        return "image/jpeg";
    }
    if (ext == ".json") {
        return "application/json";
    }
    if (ext == ".txt") {
        return "text/plain; charset=utf-8";
    }
    return "application/octet-stream";
}

} // namespace halvex::server
