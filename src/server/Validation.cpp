/*
 * Checks single values sent by a client against the numbers in limits. The functions share no
 * state and can be called in any order; each writes why only when it returns false.
 * NormalizeNickName is the one that also produces a value, and it assigns out only after every
 * check has passed.
 */
#include "server/Validation.h"

#include <cmath>

namespace halvex::server {

namespace {

// Decodes the code points of valid UTF-8; false on anything malformed.
bool CodePoints(std::string_view s, std::vector<std::uint32_t>& out) {
    // Each pass takes the length from the lead byte, then adds six bits per continuation byte: E2
    // 82 AC gives 0x2, 0x82, then 0x20AC. Code points are appended to out, so a caller that reuses
    // the vector must clear it.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80             ? 1
                          : (c & 0xE0) == 0xC0 ? 2
                          : (c & 0xF0) == 0xE0 ? 3
                          : (c & 0xF8) == 0xF0 ? 4
                                               : 0;
        if (len == 0 || i + len > s.size()) {
            return false;
        }
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Refuses encodings longer than needed (C0 80 for 0), values above the Unicode range and
        // surrogate halves.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        out.push_back(cp);
        i += len;
    }
    return true;
}

// Besides the control ranges this covers line and paragraph separators, text-direction marks,
// embeddings and isolates, and the byte order mark.
bool IsControl(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
           cp == 0xFEFF;
}

} // namespace

bool ValidMachine(std::string_view machine, std::string& why) {
    if (machine.empty() || machine.size() > limits::kMaxMachineBytes) {
        why = "machine id must be 1 to 64 characters";
        return false;
    }
    for (char c : machine) {
        // Explicit ranges keep the result independent of the locale and refuse every byte from
        // 0x80 up.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) {
            why = "machine id has a character other than letters, digits, '-', '_' and '.'";
            return false;
        }
    }
    return true;
}

bool NormalizeNickName(std::string_view nick, std::string& out, std::string& why) {
    std::vector<std::uint32_t> cps;
    if (!CodePoints(nick, cps)) {
        why = "nickname is not valid UTF-8";
        return false;
    }
    for (std::uint32_t cp : cps) {
        if (IsControl(cp)) {
            why = "nickname has a control character";
            return false;
        }
    }
    // Searching bytes is sound because a space byte never occurs inside a multi-byte UTF-8
    // character. An empty or all-space name finds nothing.
    const std::size_t first = nick.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        why = "nickname is empty";
        return false;
    }
    // For "  Al " first is 2 and the last non-space is 3, so the length is 3 - 2 + 1 = 2.
    const std::string_view trimmed = nick.substr(first, nick.find_last_not_of(' ') - first + 1);
    cps.clear();
    // The limit applies to the trimmed name, so it is counted again. The result needs no check,
    // since cutting spaces off valid UTF-8 leaves it valid.
    CodePoints(trimmed, cps);
    if (cps.size() > limits::kMaxNickNameChars || trimmed.size() > limits::kMaxNickNameBytes) {
        why = "nickname is longer than 24 characters";
        return false;
    }
    out = std::string(trimmed);
    return true;
}

bool ValidScore(double value, std::string& why) {
    // NaN compares false with both bounds, so only isfinite stops it.
    if (!std::isfinite(value) || value < 0.0 || value > limits::kMaxScore) {
        why = "score must be a finite number from 0 to 1e8";
        return false;
    }
    return true;
}

bool ValidStars(double value, std::string& why) {
    if (!std::isfinite(value) || value < 0.0 || value > limits::kMaxStars || value != std::floor(value)) {
        why = "star total must be a whole number from 0 to 1e6";
        return false;
    }
    return true;
}

bool ValidCountry(std::int64_t country, std::string& why) {
    if (country < 0 || country > limits::kMaxCountry) {
        why = "country must be from 0 to 999";
        return false;
    }
    return true;
}

bool ValidLevel(std::int64_t chapter, std::int64_t level, std::string& why) {
    if (chapter < 1 || chapter > limits::kMaxChapterOrLevel || level < 1 ||
        level > limits::kMaxChapterOrLevel) {
        why = "chapter and level must be from 1 to 999";
        return false;
    }
    return true;
}

bool ValidRun(std::int64_t time, const std::optional<std::vector<Tumbrax::AFrameDate>>& frames,
              std::string& why) {
    if (time < 1 || time > limits::kMaxRaceTime) {
        why = "race time must be from 1 to 599999 hundredths of a second";
        return false;
    }
    // Without frames only the time itself is checked.
    if (!frames) {
        return true;
    }
    if (frames->empty() || frames->size() > limits::kMaxFrames) {
        why = "a recorded run must have 1 to 30000 frames";
        return false;
    }
    // With 10 frames the bound is 10 * 20 + 200 = 400, so 400 passes and 401 is refused. The frame
    // count was bounded above, so the product stays small.
    if (time > static_cast<std::int64_t>(frames->size()) * limits::kFrameInterval + limits::kFrameSlack) {
        why = "race time " + std::to_string(time) + " is longer than " + std::to_string(frames->size()) +
              " recorded frames can hold";
        return false;
    }
    return true;
}

} // namespace halvex::server
