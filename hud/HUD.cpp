#include "hud/HUD.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/Format.hpp"

namespace orvax {

std::string HUD::rate(double x) {
    if (x >= 1048576) return foundation::format("%.1f MB/s", x / 1048576);
    if (x >= 1024) return foundation::format("%.0f KB/s", x / 1024);
    return foundation::format("%.0f B/s", x);
}

std::string HUD::uptime(double x) {
    // 2^63 is exact as a double; anything at or beyond it has no 64-bit integer value.
    constexpr double limit = 9223372036854775808.0;
    const long long secs = (std::isfinite(x) && x >= -limit && x < limit) ? static_cast<long long>(x) : 0;
    const long long hours = (secs % 86400) / 3600;
    const long long minutes = (secs % 3600) / 60;
    if (secs < 86400) return foundation::format("%02lld:%02lld", hours, minutes);
    return foundation::format("%lldd %02lld:%02lld", secs / 86400, hours, minutes);
}

std::string HUD::thermalText(std::int64_t state) {
    static constexpr std::array<const char*, 4> texts = {
        "NOMINAL", "FAIR", "\u26A0 SERIOUS", "\u26A0 CRITICAL"};
    return texts[static_cast<std::size_t>(std::clamp<std::int64_t>(state, 0, 3))];
}

}  // namespace orvax
