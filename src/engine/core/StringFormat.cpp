/*
 * Turns typed arguments into text and puts them into a format string with numbered holes such as
 * {0} or {1:00}. FormatList scans the format once, and for each valid hole passes the part after
 * the colon to FormatArg::ToString, which picks a rule from the argument's kind and the pattern's
 * first letter. Malformed holes raise no error: they stay in the output as written. Trim stands
 * apart and only narrows a view.
 */
#include "engine/core/StringFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace engine {
namespace {

// Zeros go between the sign and the digits, and the sign does not count towards the width: "-5" at
// width 3 gives "-005". Longer numbers are never cut.
std::string PadDigits(std::string digits, std::size_t width) {
    bool negative = !digits.empty() && digits[0] == '-';
    std::string body = negative ? digits.substr(1) : digits;
    if (body.size() < width) {
        body.insert(0, width - body.size(), '0');
    }
    return negative ? "-" + body : body;
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Seven significant digits hide the noise of a float widened to double, so 0.1f prints as 0.1. NaN
// and infinities are handled first because printf spells them differently.
std::string GeneralFloat(double v) {
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v > 0 ? "Infinity" : "-Infinity";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

// Reads an unsigned decimal number, or gives the fallback when the text is empty or holds anything
// but digits. The check on n runs before each digit is added, so 999 passes, 1000 falls back, and
// n cannot overflow.
int PatternNumber(std::string_view s, int fallback) {
    if (s.empty()) {
        return fallback;
    }
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9' || n > 99) {
            return fallback;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::string FormatArg::ToString(std::string_view pattern) const {
    if (m_kind == Kind::Text) {
        return std::string(m_text);
    }
    if (m_kind == Kind::Bool) {
        return m_bool ? "True" : "False";
    }
    double asFloat = m_kind == Kind::Float ? m_float
                     : m_kind == Kind::Int ? static_cast<double>(m_int)
                                           : static_cast<double>(m_uint);
    std::string asInteger = m_kind == Kind::Int    ? std::to_string(m_int)
                            : m_kind == Kind::UInt ? std::to_string(m_uint)
                                                   : std::string();
    if (pattern.empty()) {
        return m_kind == Kind::Float ? GeneralFloat(m_float) : asInteger;
    }
    char letter = pattern[0];
    if (letter == 'D' || letter == 'd') {
        if (m_kind == Kind::Float) {
            return GeneralFloat(m_float);
        }
        // A bare "D" has no digits after it, so the width is 0 and nothing is padded.
        return PadDigits(asInteger, static_cast<std::size_t>(PatternNumber(pattern.substr(1), 0)));
    }
    if (letter == 'F' || letter == 'f' || letter == 'N' || letter == 'n') {
        return Fixed(asFloat, PatternNumber(pattern.substr(1), 2));
    }
    // Custom patterns of zeros: "00" pads, "0.00" fixes the decimals.
    if (letter == '0' || letter == '#') {
        std::size_t dot = pattern.find('.');
        std::string_view intPart = pattern.substr(0, dot);
        std::size_t width = 0;
        for (char c : intPart) {
            width += c == '0' ? 1 : 0;
        }
        int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(pattern.size() - dot - 1);
        std::string text = Fixed(asFloat, decimals);
        std::size_t point = text.find('.');
        std::string whole = text.substr(0, point);
        std::string rest = point == std::string::npos ? "" : text.substr(point);
        // For 3.14159 and "00.00", the width is 2 and there are 2 decimals; "3.14" splits into "3"
        // and ".14", and padding the first part gives "03.14".
        return PadDigits(whole, width) + rest;
    }
    return m_kind == Kind::Float ? GeneralFloat(m_float) : asInteger;
}

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args) {
    std::vector<const FormatArg*> list;
    list.reserve(args.size());
    for (const FormatArg& a : args) {
        list.push_back(&a);
    }
    std::string out;
    out.reserve(format.size() + 16);
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Doubled braces are tested before holes, so "{{0}}" comes out as "{0}" and uses no
        // argument.
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        std::size_t close = format.find('}', i);
        if (close == std::string_view::npos) {
            out += format.substr(i);
            break;
        }
        std::string_view hole = format.substr(i + 1, close - i - 1);
        std::size_t colon = hole.find(':');
        // The fallback of -1 marks an empty or non-numeric index, which the range check below then
        // rejects.
        int index = PatternNumber(hole.substr(0, colon), -1);
        if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
            out += format.substr(i, close - i + 1);
        } else {
            std::string_view pattern = colon == std::string_view::npos ? "" : hole.substr(colon + 1);
            out += list[static_cast<std::size_t>(index)]->ToString(pattern);
        }
        // Continues after the closing brace, so braces inside an argument's text are never read as
        // holes.
        i = close;
    }
    return out;
}

// The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

} // namespace engine
