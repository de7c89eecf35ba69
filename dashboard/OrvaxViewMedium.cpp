// The medium layout: the compact header over one row of the reactor gauge, the mini gauges, a
// divider and a narrow column with the thermal stack and the battery level.
#include "dashboard/OrvaxView.hpp"

#include "hud/HUD.hpp"
#include "instruments/HUDHeader.hpp"
#include "instruments/MiniGauges.hpp"
#include "instruments/ReactorGauge.hpp"
#include "instruments/ThermalStack.hpp"

namespace orvax {

ui::View OrvaxView::medium() const {
    using namespace ui;
    const Snapshot::Battery& b = s.battery;
    return VStack(HorizontalAlignment::center, 4, {
        HUDHeader{.s = s, .live = live, .compact = true, .onClose = actions.close},
        HStack(VerticalAlignment::center, 8, {
            ReactorGauge{.value = s.cpu, .temp = s.cpuTemp, .phase = gaugePhase(s, live), .diameter = 86},
            View(MiniGauges{.s = s, .diameter = 30}).frame({.maxWidth = infinity}),
            // Divider.
            Rectangle().fill(HUD::cyan.opacity(0.15)).frame({.width = 1}).padding(EdgeSet::vertical(), 8),
            // Side column.
            VStack(HorizontalAlignment::leading, 8, {
                ThermalStack{.s = s},
                HStack(VerticalAlignment::center, 4, {
                    Image(batterySymbol(b)).font(Font::system(9)),
                    TextVerbatim(batteryText(b))
                        .font(Font::system(13, FontWeight::heavy, FontDesign::monospaced))
                        .monospacedDigit(),
                })
                    .foregroundStyle(batteryColor(b)),
            })
                .frame({.width = 66, .alignment = Alignment::leading()}),
        })
            .frame({.maxHeight = infinity}),
    });
}

}  // namespace orvax
