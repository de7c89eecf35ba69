#include "hud/HUD.hpp"

#include <algorithm>
#include <array>

#include "foundation/Format.hpp"
#include "foundation/Numeric.hpp"

namespace orvax {

std::string HUD::rate(double x) {
    if (x >= 1048576) return foundation::format("%.1f MB/s", x / 1048576);
    if (x >= 1024) return foundation::format("%.0f KB/s", x / 1024);
    return foundation::format("%.0f B/s", x);
}

std::string HUD::uptime(double x) {
    const long long secs = foundation::truncatedInt64(x).value_or(0);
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
