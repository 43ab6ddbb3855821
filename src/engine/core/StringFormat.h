#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

/// One argument of Format: a number, a boolean or a piece of text.
class FormatArg {
public:
    enum class Kind : std::uint8_t { Int, UInt, Float, Text, Bool };

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>) FormatArg(T v)
        : m_kind(Kind::Int), m_int(v) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>) FormatArg(T v)
        : m_kind(Kind::UInt), m_uint(v) {}
    template <class T>
    requires std::is_enum_v<T> FormatArg(T v) : m_kind(Kind::Int), m_int(static_cast<std::int64_t>(v)) {}
    FormatArg(double v) : m_kind(Kind::Float), m_float(v) {}
    FormatArg(float v) : m_kind(Kind::Float), m_float(v) {}
    FormatArg(bool v) : m_kind(Kind::Bool), m_bool(v) {}
    FormatArg(std::string_view v) : m_kind(Kind::Text), m_text(v) {}
    FormatArg(const std::string& v) : m_kind(Kind::Text), m_text(v) {}
    FormatArg(const char* v) : m_kind(Kind::Text), m_text(v ? v : "") {}

    /// The argument as text under a format pattern ("" for the default, "D2", "F1", "N0", "00", "0.00").
    std::string ToString(std::string_view pattern) const;

private:
    Kind m_kind;
    union {
        std::int64_t m_int;
        std::uint64_t m_uint;
        double m_float;
        bool m_bool;
    };
    std::string_view m_text;
};

/// Composite formatting with numbered holes: "{0} of {1}", "{0:D2}", "{{" for a brace.
/// A hole whose number has no argument is kept as it stands, so bad data never crashes.
std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    return FormatList(format, {FormatArg(args)...});
}

/// `text` without the white space around it (spaces, tabs, line breaks).
std::string_view Trim(std::string_view text);

} // namespace engine
