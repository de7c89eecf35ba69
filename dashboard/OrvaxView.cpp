#include "dashboard/OrvaxView.hpp"

#include "foundation/Numeric.hpp"
#include "hud/HUD.hpp"

namespace orvax {

double OrvaxView::gaugePhase(const Snapshot& s, bool live) { return live ? s.timestamp.unixTime() : 0; }

ui::Color OrvaxView::batteryColor(const Snapshot::Battery& b) {
    if (b.percent <= 15 && !b.onAC) return HUD::red;
    if (b.percent <= 30 && !b.onAC) return HUD::amber;
    return HUD::green;
}

std::string OrvaxView::batterySymbol(const Snapshot::Battery& b) {
    return b.charging ? "bolt.fill" : "battery.75";
}

std::string OrvaxView::batteryText(const Snapshot::Battery& b) { return std::to_string(b.percent) + "%"; }

std::int64_t OrvaxView::memoryPercent(const Snapshot& s) {
    if (!(s.memTotalGB > 0)) return 0;
    return foundation::truncatedInt64(s.memUsedGB / s.memTotalGB * 100).value_or(0);
}

ui::Color OrvaxView::memoryColor(std::int64_t memPressure) {
    if (memPressure >= 4) return HUD::red;
    if (memPressure <= 1) return HUD::green;
    return HUD::amber;
}

ui::View OrvaxView::body() const {
    using namespace ui;
    View layout;
    switch (size) {
        case OrvaxSize::small: layout = small(); break;
        case OrvaxSize::medium: layout = medium(); break;
        case OrvaxSize::large: layout = large(); break;
        case OrvaxSize::extraLarge: layout = extraLarge(); break;
    }
    return Group({layout}).padding(inset).frame({.maxWidth = infinity, .maxHeight = infinity});
}

}  // namespace orvax
