#include "foundation/Date.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <langinfo.h>
#include <locale.h>

namespace foundation {

Date Date::now() {
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return fromUnix(unix);
}

std::string iso8601(Date d) {
    const double unix = d.unixTime();
    if (!std::isfinite(unix) || std::fabs(unix) > 253402300799.0) return "invalid";
    double whole = std::floor(unix);
    long long ms = std::llround((unix - whole) * 1000.0);
    if (ms == 1000) { whole += 1; ms = 0; }
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    if (ms == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

bool parseDate(const std::string& text, Date& out) {
    if (text.empty()) return false;
    // Plain Unix seconds.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end && *end == '\0' && std::isfinite(v)) {
        out = Date::fromUnix(v);
        return true;
    }
    int Y, M, D, h, m, consumed = 0;
    double s;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &Y, &M, &D, &h, &m, &s, &consumed) != 6)
        return false;
    const std::string rest = text.substr(static_cast<size_t>(consumed));
    if (rest != "Z" && rest != "+00:00") return false;
    // A leap second (60) is allowed; an impossible date or time is not, rather than rolling over.
    if (M < 1 || M > 12 || D < 1 || D > daysInMonth(Y, M) || h < 0 || h > 23 || m < 0 || m > 59 ||
        !(s >= 0 && s < 61))
        return false;
    std::tm tm{};
    tm.tm_year = Y - 1900;
    tm.tm_mon = M - 1;
    tm.tm_mday = D;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = 0;
    const std::time_t t = timegm(&tm);
    out = Date::fromUnix(static_cast<double>(t) + s);
    return true;
}

namespace {

struct ClockStyle {
    bool twelveHour = false;
    std::string am, pm;
};

// What a locale says of the clock: whether it counts hours to 12, and its AM and PM.
ClockStyle readClockStyle(const char* name) {
    const locale_t loc = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc) return {};
    const std::string format = nl_langinfo_l(T_FMT, loc);
    ClockStyle style{.twelveHour = false, .am = nl_langinfo_l(AM_STR, loc), .pm = nl_langinfo_l(PM_STR, loc)};
    freelocale(loc);
    // A locale's own time format says whether it counts hours to 12 ("%r", "%I", "%l").
    const bool twelve = format.find("%r") != std::string::npos || format.find("%I") != std::string::npos ||
                        format.find("%l") != std::string::npos;
    style.twelveHour = twelve && !style.am.empty() && !style.pm.empty();
    return style;
}

// The time conventions of the locale the environment names for times (LC_ALL, else LC_TIME, else
// LANG), read without touching the process's own locale. A locale that is not installed, or none,
// keeps the 24-hour clock.
ClockStyle clockStyle() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* v = std::getenv(variable); v && *v) {
            name = v;
            break;
        }
    if (!name) return {};
    // Loading a locale costs more than the rest of a layout's texts: the last answer is kept for
    // as long as the environment names the same one.
    static std::mutex mutex;
    static std::optional<std::pair<std::string, ClockStyle>> last;
    const std::lock_guard lock(mutex);
    if (last && last->first == name) return last->second;
    last = {name, readClockStyle(name)};
    return last->second;
}

}  // namespace

std::string shortTime(Date d) {
    const double unix = d.unixTime();
    if (!std::isfinite(unix) || std::fabs(unix) > 253402300799.0) return "--:--";
    const std::time_t t = static_cast<std::time_t>(std::floor(unix));
    std::tm tm{};
    localtime_r(&t, &tm);
    const ClockStyle style = clockStyle();
    char buf[64];
    if (style.twelveHour) {
        const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        std::snprintf(buf, sizeof buf, "%d:%02d %s", hour, tm.tm_min,
                      (tm.tm_hour < 12 ? style.am : style.pm).substr(0, 32).c_str());
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    }
    return buf;
}

}  // namespace foundation
