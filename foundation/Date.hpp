#pragma once
// Time points as seconds since 2001-01-01 00:00:00 UTC, the platform's reference date.
#include <chrono>
#include <string>

namespace foundation {

// Seconds between the Unix epoch and the reference date.
inline constexpr double referenceDateUnixOffset = 978307200.0;

struct Date {
    double sinceReferenceDate = 0;

    static Date now();
    static Date fromUnix(double secondsSince1970) { return {secondsSince1970 - referenceDateUnixOffset}; }
    double unixTime() const { return sinceReferenceDate + referenceDateUnixOffset; }
    Date adding(double seconds) const { return {sinceReferenceDate + seconds}; }

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

// ISO-8601 in UTC with millisecond precision where needed, e.g. 2025-12-09T19:06:40.500Z.
std::string iso8601(Date d);
// Parses ISO-8601 UTC ("2025-12-09T19:06:40Z", fractional seconds allowed) or a plain number of
// Unix seconds; false on anything else, impossible dates and times included ("2025-02-30",
// hour 24).
bool parseDate(const std::string& text, Date& out);
// The local short time style, hours and minutes: "7:06 PM" where the environment's locale for
// times counts hours to 12 (en_US), "19:06" elsewhere and when that locale is not installed.
std::string shortTime(Date d);

}  // namespace foundation
