/*
 * Gathers mostly independent helpers: a persistent device identifier and its hash, system facts,
 * random draws, texture scaling and a line-plane intersection. The only state kept between calls
 * is the cached machine id. InitMachineID should run before GetMachineID, or the id differs from
 * run to run. Most failures come back as an empty value, a null or a fallback text, not as an
 * exception.
 */
#include "game/data/CommonTool.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Texture.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>
#include <unordered_map>

#if defined(__unix__) || defined(__APPLE__)
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
// Guards the uname and socket calls below; on other platforms those methods return their fallback
// values.
#define HALVEX_HAVE_POSIX 1
#endif

namespace OrvelBasic::Common {

namespace {

// Counted in hexadecimal characters, so it stands for 16 bytes.
constexpr std::size_t kDeviceIdLength = 32;

// An empty string means that no id has been set yet.
std::string& MachineIdCache() {
    static std::string id;
    return id;
}

// Writes the high half of each byte first: 0xAF becomes "af".
std::string Hex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[bytes[i] >> 4]);
        s.push_back(kDigits[bytes[i] & 15]);
    }
    return s;
}

// Upper-case digits are rejected, since Hex writes only lower-case ones.
bool IsDeviceId(std::string_view s) {
    return s.size() == kDeviceIdLength && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A fresh identifier: 16 random bytes from the system's generator, as hexadecimal text.
std::string NewDeviceId() {
    std::array<unsigned char, kDeviceIdLength / 2> bytes{};
    // RAND_bytes returns 1 only on success; otherwise each byte takes the low 8 bits of one
    // random_device value.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        std::random_device rd;
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(rd());
        }
    }
    return Hex(bytes.data(), bytes.size());
}

// Control characters, quotes, angle brackets and the bar are trimmed; a space (32) is not.
bool IsPathTrimmed(unsigned char c) {
    return c < 32 || c == '"' || c == '<' || c == '>' || c == '|';
}

} // namespace

std::optional<std::string> CommonTool::LoadDeviceId(const std::filesystem::path& dataDir,
                                                    std::string& error) {
    const auto file = dataDir / kDeviceIdFile;
    std::error_code ec;
    // With an error code this returns false instead of throwing, so a file that is missing or
    // cannot be examined leads to a new identifier.
    if (std::filesystem::is_regular_file(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        // The 8 spare bytes take a line ending and also expose longer content: 33 hexadecimal
        // digits are read as 33 and rejected, not cut to a valid 32.
        std::string text(kDeviceIdLength + 8, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // A normal file is shorter than the buffer, so the read ends early and gcount gives the
        // real length.
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
            text.pop_back();
        }
        if (IsDeviceId(text)) {
            return text;
        }
        engine::Log::Warning("device identifier in " + file.string() +
                             " is malformed; a new one replaces it");
    }
    // A failure here is not reported at once; it shows when the temporary file cannot be written.
    std::filesystem::create_directories(dataDir, ec);
    // Written beside and renamed into place, so a killed process leaves the old file or the new one.
    const std::string id = NewDeviceId();
    const auto temp = dataDir / (std::string(kDeviceIdFile) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << id << '\n';
        // Flushing brings write errors into the stream state before it is tested. The enclosing
        // block then closes the file ahead of the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            return std::nullopt;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + file.string();
        return std::nullopt;
    }
    return id;
}

// Caches the MD5 text of the identifier, not the identifier itself. False still leaves a usable
// id, but one that lasts only for this run.
bool CommonTool::InitMachineID(const std::filesystem::path& dataDir) {
    std::string error;
    auto id = LoadDeviceId(dataDir, error);
    if (!id) {
        engine::Log::Error("machine id: " + error + "; this run uses an identifier of its own");
        MachineIdCache() = GetMD5String(NewDeviceId());
        return false;
    }
    MachineIdCache() = GetMD5String(*id);
    return true;
}

// The reference stays valid for the whole run, but a later InitMachineID changes the text it
// refers to.
const std::string& CommonTool::GetMachineID() {
    std::string& id = MachineIdCache();
    if (id.empty()) {
        engine::Log::Warning("machine id asked before InitMachineID; this run uses an identifier of its own");
        id = GetMD5String(NewDeviceId());
    }
    return id;
}

// Gives 32 lower-case hexadecimal digits, or an empty string when the digest cannot be computed.
std::string CommonTool::GetMD5String(std::string_view strText) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(strText.data(), strText.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        engine::Log::Error("MD5 digest unavailable");
        return {};
    }
    return Hex(digest, length);
}

std::string CommonTool::ByteToString(std::span<const std::uint8_t> bytes, bool istrim) {
    std::string s;
    s.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        s.push_back(b < 128 ? static_cast<char>(b) : '?');
    }
    if (istrim) {
        std::size_t first = 0;
        while (first < s.size() && IsPathTrimmed(static_cast<unsigned char>(s[first]))) {
            ++first;
        }
        std::size_t last = s.size();
        // Stopping at `first` turns a text made only of trimmed characters into an empty string.
        // Trimmed characters between kept ones stay.
        while (last > first && IsPathTrimmed(static_cast<unsigned char>(s[last - 1]))) {
            --last;
        }
        s = s.substr(first, last - first);
    }
    return s;
}

std::string CommonTool::GetOsVersion() {
#ifdef HALVEX_HAVE_POSIX
    utsname u{};
    if (uname(&u) == 0) {
        return std::string(u.sysname) + " " + u.release;
    }
#endif
    return "Unknown";
}

std::string CommonTool::GetPhoneBrand() {
#ifdef HALVEX_HAVE_POSIX
    utsname u{};
    if (uname(&u) == 0) {
        // Appends the hardware name, for example "Desktop x86_64".
        return std::string("Desktop ") + u.machine;
    }
#endif
    return "Desktop";
}

std::string CommonTool::GetOperators() {
    return "None";
}

// Returns the first IPv4 address that the host name resolves to, which on some systems is a
// loopback address.
std::optional<std::uint32_t> CommonTool::LocalIPUInt() {
#ifdef HALVEX_HAVE_POSIX
    char host[256] = {};
    // The zeroed buffer and the byte held back keep the name terminated even if it is cut short.
    if (gethostname(host, sizeof host - 1) != 0) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> result;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&in->sin_addr.s_addr);
            result = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
            // Leaves the loop rather than the function, so the list is still freed.
            break;
        }
    }
    freeaddrinfo(list);
    return result;
#else
    return std::nullopt;
#endif
}

std::optional<std::string> CommonTool::LocalIPStr() {
    auto ip = LocalIPUInt();
    if (!ip) {
        return std::nullopt;
    }
    // The shift binds tighter than the mask, so each term shifts first and then keeps 8 bits.
    return std::to_string(*ip & 255) + "." + std::to_string(*ip >> 8 & 255) + "." +
           std::to_string(*ip >> 16 & 255) + "." + std::to_string(*ip >> 24 & 255);
}

std::vector<std::int32_t> CommonTool::RandomNums(std::int32_t value, std::int32_t count) {
    return RandomNums(0, value, count);
}

// Draws distinct numbers from startv up to but not including endv, in random order, by a partial
// Fisher-Yates shuffle. An empty range or a count of 0 or less gives an empty list.
std::vector<std::int32_t> CommonTool::RandomNums(std::int32_t startv, std::int32_t endv, std::int32_t count) {
    // Computed in 64 bits because the span of two 32-bit values can reach 2^32 - 1.
    const std::int64_t n = static_cast<std::int64_t>(endv) - startv;
    if (n <= 0 || count <= 0) {
        return {};
    }
    if (count > n) {
        engine::Log::Error("RandomNums: " + std::to_string(count) + " numbers asked from a range of " +
                           std::to_string(n) + "; drawing " + std::to_string(n));
        count = static_cast<std::int32_t>(n);
    }
    // Only the first `count` draws are needed, so the pool is kept sparse: entries not yet moved
    // stand for themselves. That keeps a draw of 5 from a range of 2^31 small.
    std::unordered_map<std::int64_t, std::int64_t> moved;
    auto get = [&](std::int64_t i) {
        auto it = moved.find(i);
        return it == moved.end() ? i : it->second;
    };
    std::vector<std::int32_t> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t limit = n - i;
        // Range takes a 32-bit bound, so larger limits use the unsigned generator.
        std::int64_t r = limit <= INT32_MAX ? engine::Random::Range(0, static_cast<std::int32_t>(limit))
                                            : static_cast<std::int64_t>(engine::Random::NextUInt() % limit);
        out.push_back(static_cast<std::int32_t>(startv + get(r)));
        // The last live entry fills the drawn slot, so no number repeats. From 10 to 15, r = 1
        // gives 11 and slot 1 takes 4; if r is 1 again, the result is 14.
        moved[r] = get(limit - 1);
    }
    return out;
}

// Picks an index with a chance proportional to its weight; -1 for an empty list. Weights {1, 0, 3}
// give the sums 1, 1, 4: r = 0 picks index 0, r = 1 to 3 picks index 2, and index 1 is never
// picked.
std::int32_t CommonTool::RandomNumArr(std::span<const std::int32_t> arr) {
    if (arr.empty()) {
        return -1;
    }
    std::vector<std::int64_t> sums;
    sums.reserve(arr.size());
    std::int64_t total = 0;
    for (std::int32_t w : arr) {
        // Negative weights count as 0, which keeps the sums from falling.
        total += std::max(w, 0);
        sums.push_back(total);
    }
    std::int64_t r = 0;
    if (total > 0) {
        // A total beyond 32 bits needs two draws joined into one 64-bit number.
        r = total <= INT32_MAX
                ? engine::Random::Range(0, static_cast<std::int32_t>(total))
                : static_cast<std::int64_t>(((static_cast<std::uint64_t>(engine::Random::NextUInt()) << 32) |
                                             engine::Random::NextUInt()) %
                                            static_cast<std::uint64_t>(total));
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
        if (sums[i] > r) {
            return static_cast<std::int32_t>(i);
        }
    }
    // Reached when no weight is above 0: r is then 0 and no sum exceeds it, so the last index is
    // returned.
    return static_cast<std::int32_t>(arr.size() - 1);
}

std::shared_ptr<engine::Texture> CommonTool::ScaleTexure(const std::shared_ptr<engine::Texture>& source,
                                                         int targetW, int targetH) {
    if (!source) {
        return nullptr;
    }
    if (source->Width() == targetW && source->Height() == targetH) {
        // The same texture is shared, not copied, so drawing on the result would also change the
        // source.
        return source;
    }
    auto result = engine::Texture::Create(targetW, targetH);
    if (!result) {
        engine::Log::Error("ScaleTexure: impossible size " + std::to_string(targetW) + "x" +
                           std::to_string(targetH));
        return nullptr;
    }
    const int w = source->Width();
    const int h = source->Height();
    // Blends the four texels around a point. Halving a width of 4, target x = 1 has u = 0.5 and fx
    // = 1.5, an even mix of texels 1 and 2.
    auto sample = [&](float u, float v) {
        // Texel centres sit at half-pixel offsets; edges clamp.
        const float fx = u * static_cast<float>(w) - 0.5f;
        const float fy = v * static_cast<float>(h) - 0.5f;
        // floor matters left of the first centre: fx = -0.5 must give x0 = -1 and tx = 0.5, where
        // a plain cast would give 0 and -0.5.
        const int x0 = static_cast<int>(std::floor(fx));
        const int y0 = static_cast<int>(std::floor(fy));
        const float tx = fx - static_cast<float>(x0);
        const float ty = fy - static_cast<float>(y0);
        auto px = [&](int x, int y) {
            return source->GetPixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
        };
        const engine::Color top = engine::Color::Lerp(px(x0, y0), px(x0 + 1, y0), tx);
        const engine::Color bottom = engine::Color::Lerp(px(x0, y0 + 1), px(x0 + 1, y0 + 1), tx);
        return engine::Color::Lerp(top, bottom, ty);
    };
    for (int y = 0; y < targetH; ++y) {
        for (int x = 0; x < targetW; ++x) {
            result->SetPixel(x, y,
                             sample(static_cast<float>(x) / static_cast<float>(targetW),
                                    static_cast<float>(y) / static_cast<float>(targetH)));
        }
    }
    result->SetLinearFiltering(source->LinearFiltering());
    result->MarkChanged();
    return result;
}

// Treats the input as an endless line, so a hit behind `point` is returned too. From (0, 5, 0)
// along (0, -2, 0) to the plane y = 0, denom is -1 and t is 5, giving the origin.
std::optional<engine::Vec3> CommonTool::PointOfLineAndPlane(engine::Vec3 point, engine::Vec3 direct,
                                                            engine::Vec3 planeNormal,
                                                            engine::Vec3 planePoint) {
    const engine::Vec3 d = direct.Normalized();
    const float denom = engine::Vec3::Dot(d, planeNormal);
    // Rejects a line parallel to the plane, and the negated comparison also catches NaN.
    if (!(std::fabs(denom) > 1e-8f)) {
        return std::nullopt;
    }
    // The length of planeNormal cancels out here, so it need not be a unit vector, though it does
    // scale the parallel test above.
    const float t = engine::Vec3::Dot(planePoint - point, planeNormal) / denom;
    return point + d * t;
}

} // namespace OrvelBasic::Common
