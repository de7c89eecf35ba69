/*
 * Renders telemetry numbers as the short texts the dashboard shows, each a free-standing static
 * function over printf-style formatting with no shared state.
 */
#include "hud/HUD.hpp"

#include <algorithm>
#include <array>

#include "foundation/Format.hpp"
#include "foundation/Numeric.hpp"

namespace orvax {

std::string HUD::rate(double x) {
    // Thresholds are exact binary units: 1572864 gives "1.5 MB/s" and 1023 stays in bytes; a NaN
    // fails both tests and lands in the bytes branch.
    if (x >= 1048576) return foundation::format("%.1f MB/s", x / 1048576);
    if (x >= 1024) return foundation::format("%.0f KB/s", x / 1024);
    return foundation::format("%.0f B/s", x);
}

std::string HUD::uptime(double x) {
    const long long secs = foundation::truncatedInt64(x).value_or(0);
    // Hours come from what remains after whole days and minutes from what remains after whole
    // hours, so 90061 seconds reads "1d 01:01".
    const long long hours = (secs % 86400) / 3600;
    const long long minutes = (secs % 3600) / 60;
    if (secs < 86400) return foundation::format("%02lld:%02lld", hours, minutes);
    return foundation::format("%lldd %02lld:%02lld", secs / 86400, hours, minutes);
}

std::string HUD::thermalText(std::int64_t state) {
    static constexpr std::array<const char*, 4> texts = {
        "NOMINAL", "FAIR", "\u26A0 SERIOUS", "\u26A0 CRITICAL"};
    // Clamping keeps any state inside the four-entry table: -1 reads NOMINAL and 7 reads CRITICAL.
    return texts[static_cast<std::size_t>(std::clamp<std::int64_t>(state, 0, 3))];
}

std::string HUD::temperature(double t) {
    // Written as !(t > 0) so that NaN, which fails every comparison, also gives the placeholder.
    if (!(t > 0)) return "--";
    return foundation::format("%.0f\u00B0", t);
}

std::string HUD::gpuDetail(std::int64_t gpuCores) {
    if (gpuCores < 1) return "GPU";
    return foundation::format("%lld-CORE", static_cast<long long>(gpuCores));
}

std::string HUD::memoryDetail(double usedGB, double totalGB) {
    return foundation::format("%.1f/%.0fG", usedGB, totalGB);
}

std::string HUD::diskFree(double freeGB) { return foundation::format("%.0fG FREE", freeGB); }

std::string HUD::timeRemaining(std::int64_t minutes) {
    // The upper bound keeps hours to two digits (5999 is 99:59), which also keeps the int casts in
    // range.
    if (minutes < 1 || minutes > 5999) return {};
    return foundation::format(" \u00B7 %d:%02d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

// The '+' flag forces a sign, so 0 gives "+0.0W".
std::string HUD::flow(double watts) { return foundation::format("%+.1fW", watts); }

std::string HUD::watts(double watts) { return foundation::format("%.1fW", watts); }

std::string HUD::health(double fraction) {
    if (!(fraction > 0)) return "--";
    return foundation::format("%.0f%%", fraction * 100);
}

std::string HUD::coreCounts(std::int64_t efficiency, std::int64_t performance) {
    return foundation::format("E%lld \u00B7 P%lld", static_cast<long long>(efficiency),
                              static_cast<long long>(performance));
}

}  // namespace orvax
