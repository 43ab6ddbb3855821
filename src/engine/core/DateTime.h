#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A length of time in ticks of 100 ns, as stored durations are kept.
struct TimeSpan {
    static constexpr std::int64_t kTicksPerMillisecond = 10'000;
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;

    std::int64_t ticks = 0;

    static constexpr TimeSpan FromTicks(std::int64_t t) { return {t}; }
    static TimeSpan FromSeconds(double s);
    static TimeSpan FromHours(double h) { return FromSeconds(h * 3600.0); }
    static TimeSpan FromDays(double d) { return FromSeconds(d * 86400.0); }

    double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
    double TotalMinutes() const { return static_cast<double>(ticks) / kTicksPerMinute; }
    double TotalHours() const { return static_cast<double>(ticks) / kTicksPerHour; }
    double TotalDays() const { return static_cast<double>(ticks) / kTicksPerDay; }
    /// Components of the span (sign of the span), like a clock reading: days, 0..23, 0..59, 0..59.
    int Days() const { return static_cast<int>(ticks / kTicksPerDay); }
    int Hours() const { return static_cast<int>(ticks / kTicksPerHour % 24); }
    int Minutes() const { return static_cast<int>(ticks / kTicksPerMinute % 60); }
    int Seconds() const { return static_cast<int>(ticks / kTicksPerSecond % 60); }

    constexpr TimeSpan operator+(TimeSpan o) const { return {ticks + o.ticks}; }
    constexpr TimeSpan operator-(TimeSpan o) const { return {ticks - o.ticks}; }
    constexpr TimeSpan operator-() const { return {-ticks}; }
    constexpr auto operator<=>(const TimeSpan&) const = default;
};

/// A moment as ticks of 100 ns since 0001-01-01 00:00 (the stored form of moments). `Now` is the
/// local wall-clock time; no time zone is kept with the value.
struct DateTime {
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
    static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999

    std::int64_t ticks = 0;

    /// The local time now.
    static DateTime Now();
    /// The UTC time now.
    static DateTime UtcNow();
    static constexpr DateTime FromTicks(std::int64_t t) { return {t}; }
    /// A calendar moment; nullopt for an invalid date or time.
    static std::optional<DateTime> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                             int second = 0);

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks / TimeSpan::kTicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks / TimeSpan::kTicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks / TimeSpan::kTicksPerSecond % 60); }
    /// 0 Sunday .. 6 Saturday.
    int DayOfWeek() const;
    /// Midnight of the same day.
    DateTime Date() const { return {ticks - ticks % TimeSpan::kTicksPerDay}; }

    DateTime AddSeconds(double s) const { return {ticks + TimeSpan::FromSeconds(s).ticks}; }
    constexpr DateTime operator+(TimeSpan s) const { return {ticks + s.ticks}; }
    constexpr DateTime operator-(TimeSpan s) const { return {ticks - s.ticks}; }
    constexpr TimeSpan operator-(DateTime o) const { return {ticks - o.ticks}; }
    constexpr auto operator<=>(const DateTime&) const = default;

    /// "2026-12-22 21:57:12".
    std::string ToString() const;
};

/// Decimal text of a tick count, as moments and spans are stored.
std::string TicksToText(std::int64_t ticks);
/// The tick count of a decimal text (optional sign, digits only, in range); nullopt otherwise.
std::optional<std::int64_t> ParseTicks(std::string_view text);

} // namespace engine
