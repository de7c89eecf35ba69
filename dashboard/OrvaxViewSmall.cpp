// The small layout: header, reactor gauge, battery and memory on one line.
#include "dashboard/OrvaxView.hpp"

#include "hud/HUD.hpp"
#include "instruments/HUDHeader.hpp"
#include "instruments/ReactorGauge.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// The compact header gets an empty onClose, so even when actions.close is set this size shows no
// close control.
ui::View OrvaxView::small() const {
    using namespace ui;
    const Snapshot::Battery& b = s.battery;
    // The battery label sits on the left and the memory text on the right. The font set on the
    // HStack applies to both, so 37 % shows as "MEM 37%".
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

}  // namespace orvax
