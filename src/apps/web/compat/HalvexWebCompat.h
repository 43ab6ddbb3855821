// Included into every C++ file of the browser build (cmake/HalvexWeb.cmake): what Emscripten
// 3.1.6's libc++ still lacks of C++20 and the code relies on. Nothing here is built on the desktop.
#pragma once

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <version>

namespace halvex_web_compat {

// from_chars for floating point, as the standard has it: no leading space or '+', no hex unless
// asked for; the page's C locale makes strtod's decimal point '.'.
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    char buffer[128]; // a number is never longer; what follows it is not read
    std::size_t n = std::min(static_cast<std::size_t>(last - first), sizeof buffer - 1);
    if (n == 0 || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n') {
        return {first, std::errc::invalid_argument};
    }
    std::memcpy(buffer, first, n);
    buffer[n] = '\0';
    if (n > 1 && (buffer[1] == 'x' || buffer[1] == 'X' ||
                  (n > 2 && buffer[0] == '-' && (buffer[2] == 'x' || buffer[2] == 'X')))) {
        n = buffer[0] == '-' ? 2 : 1; // "0x1p3" reads as 0 followed by "x...", as from_chars does
        buffer[n] = '\0';
    }
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(buffer, &end);
    if (end == buffer) {
        return {first, std::errc::invalid_argument};
    }
    const char* stop = first + (end - buffer);
    if (errno == ERANGE || (std::isfinite(d) && !std::isfinite(static_cast<T>(d)))) {
        return {stop, std::errc::result_out_of_range};
    }
    value = static_cast<T>(d);
    return {stop, std::errc()};
}

// to_chars for floating point: the shortest text that reads back as the same value.
template <class T>
std::to_chars_result ToChars(char* first, char* last, T value, int maxDigits) {
    char buffer[64];
    int len = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        len = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buffer, nullptr)) == value || std::isnan(value)) {
            break;
        }
    }
    if (len < 0 || len > last - first) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, buffer, static_cast<std::size_t>(len));
    return {first + len, std::errc()};
}

} // namespace halvex_web_compat

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return halvex_web_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return halvex_web_compat::FromChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return halvex_web_compat::ToChars(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return halvex_web_compat::ToChars(first, last, value, 17);
}

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

} // namespace std
