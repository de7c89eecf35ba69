/*
 * Computes the snapshot-derived values that the layouts share and builds the small layout. body()
 * picks the layout for the current size and wraps it in a frame that fills the offered space, with
 * `inset` padding on every side.
 */
#include "dashboard/OrvaxView.hpp"

#include <cmath>

#include "hud/HUD.hpp"
#include "instruments/HUDHeader.hpp"
#include "instruments/ReactorGauge.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// For example, a timestamp at the reference date gives 978307200 when live.
double OrvaxView::gaugePhase(const Snapshot& s, bool live) { return live ? s.timestamp.unixTime() : 0; }

// The red test comes first: 10 % off mains is red, 20 % off mains is amber, and any level on mains
// is green.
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
    // The negated test also sends NaN, zero and negative totals to 0.
    if (!(s.memTotalGB > 0)) return 0;
    double ratio = s.memUsedGB / s.memTotalGB * 100;
    // 2^63 is exactly representable; anything at or beyond it (or NaN) has no int64 value.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(ratio) || ratio >= limit || ratio < -limit) return 0;
    // For example, 6 GB used of 16 gives 37.5, returned as 37.
    return static_cast<std::int64_t>(ratio);  // truncates toward zero
}

ui::Color OrvaxView::memoryColor(std::int64_t memPressure) {
    // Pressures above 4 are red too, and negative ones are green.
    if (memPressure >= 4) return HUD::red;
    if (memPressure <= 1) return HUD::green;
    return HUD::amber;
}

// The header gets no close callback, so this size has no close control.
ui::View OrvaxView::small() const {
    using namespace ui;
    const Snapshot::Battery& b = s.battery;
    return VStack(HorizontalAlignment::center, 2, {
        HUDHeader{.s = s, .live = live, .compact = true, .onClose = {}},
        Spacer(0),
        ReactorGauge{.value = s.cpu, .temp = s.cpuTemp, .phase = gaugePhase(s, live), .diameter = 74},
        Spacer(0),
        HStack({
            Label(batteryText(b), batterySymbol(b)).foregroundStyle(batteryColor(b)),
            Spacer(),
            Text(LocalizedStringKey("MEM %lld%%", {memoryPercent(s)})).foregroundStyle(memoryColor(s.memPressure)),
        }).font(Font::system(9, FontWeight::bold, FontDesign::monospaced)),
    });
}

ui::View OrvaxView::body() const {
    using namespace ui;
    View layout;
    switch (size) {
        case OrvaxSize::small: layout = small(); break;
        // Not built yet: the layout's own stack, empty, so the frame behaves as for every size.
        case OrvaxSize::medium: layout = medium(); break;
        case OrvaxSize::large: layout = large(); break;
        case OrvaxSize::extraLarge: layout = HStack(VerticalAlignment::top, 18, {}); break;
    }
    // The infinite maximum sizes let the frame fill whatever it is offered, whichever layout is
    // inside.
    return Group({layout}).padding(inset).frame({.maxWidth = infinity, .maxHeight = infinity});
}

}  // namespace orvax
