/*
 * Converts between tick counts and calendar dates, reads the system clock, and turns ticks into
 * text and back. The calendar getters pass their ticks through CivilOf, which rebases them to days
 * since 1970-01-01 for CivilFromDays; FromParts goes the other way through DaysFromCivil. These
 * two day conversions share one shifted year and the same constants, so they must change together.
 */
#include "engine/core/DateTime.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from 1 March, so a leap day falls at its end and needs no special case.
    y -= m <= 2;
    // Rounds down for negative years too: y = -1 gives era -1 and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Five months from March on have 153 days (31, 30, 31, 30, 31); 1 April gives (153 * 1 + 2) /
    // 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int y;
    unsigned m, d;
};

constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On an era's last day, doe = 146096, the last
    // term gives 145999 / 365 = 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), m, d};
}

Civil CivilOf(std::int64_t ticks) {
    std::int64_t days = ticks / TimeSpan::kTicksPerDay - (DateTime::kUnixEpochTicks / TimeSpan::kTicksPerDay);
    return CivilFromDays(days);
}

std::int64_t UnixNowTicks() {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return ns / 100;
}

} // namespace

TimeSpan TimeSpan::FromSeconds(double s) {
    return {static_cast<std::int64_t>(std::llround(s * static_cast<double>(kTicksPerSecond)))};
}

DateTime DateTime::UtcNow() {
    return {kUnixEpochTicks + UnixNowTicks()};
}

DateTime DateTime::Now() {
    // One clock reading serves both the time and its offset. tm_gmtoff is seconds east of UTC,
    // daylight saving included: one hour adds 36,000,000,000 ticks.
    std::int64_t unixTicks = UnixNowTicks();
    std::time_t t = static_cast<std::time_t>(unixTicks / TimeSpan::kTicksPerSecond);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {kUnixEpochTicks + unixTicks +
            static_cast<std::int64_t>(tm.tm_gmtoff) * TimeSpan::kTicksPerSecond};
}

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month was checked above, so the index is in range. 2000-02-29 passes, 1900-02-29 does
    // not.
    int monthDays = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > monthDays) {
        return std::nullopt;
    }
    std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    std::int64_t ticks = kUnixEpochTicks + days * TimeSpan::kTicksPerDay + hour * TimeSpan::kTicksPerHour +
                         minute * TimeSpan::kTicksPerMinute + second * TimeSpan::kTicksPerSecond;
    return DateTime{ticks};
}

int DateTime::Year() const {
    return CivilOf(ticks).y;
}
int DateTime::Month() const {
    return static_cast<int>(CivilOf(ticks).m);
}
int DateTime::Day() const {
    return static_cast<int>(CivilOf(ticks).d);
}

int DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<int>((ticks / TimeSpan::kTicksPerDay + 1) % 7);
}

std::string DateTime::ToString() const {
    Civil c = CivilOf(ticks);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", c.y, c.m, c.d, Hour(), Minute(),
                  Second());
    return buf;
}

std::string TicksToText(std::int64_t ticks) {
    return std::to_string(ticks);
}

std::optional<std::int64_t> ParseTicks(std::string_view text) {
    if (text.empty() || text.size() > 21) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* begin = text.data();
    // from_chars does not accept a leading plus, so it is skipped here.
    if (*begin == '+') {
        ++begin;
    }
    auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // Overflow sets ec; trailing characters, as in "12x", leave ptr short of the end.
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace engine
