// The large layout: one column of the full header, the reactor gauge beside the mini gauges, the
// core matrix, the thermal cells and the power panel, stacked from the top.
#include "dashboard/OrvaxView.hpp"

#include "instruments/CoreMatrix.hpp"
#include "instruments/HUDHeader.hpp"
#include "instruments/MiniGauges.hpp"
#include "instruments/PowerCore.hpp"
#include "instruments/ReactorGauge.hpp"
#include "instruments/ThermalCells.hpp"

namespace orvax {

ui::View OrvaxView::large() const {
    using namespace ui;
    return VStack(HorizontalAlignment::center, 8, {
        HUDHeader{.s = s, .live = live, .compact = false, .onClose = actions.close},
        HStack(VerticalAlignment::center, 12, {
            ReactorGauge{.value = s.cpu, .temp = s.cpuTemp, .phase = gaugePhase(s, live), .diameter = 96},
            MiniGauges{.s = s, .diameter = 34},
        }),
        CoreMatrix{.s = s, .barHeight = 30},
        ThermalCells{.s = s},
        PowerCore{.s = s, .showStats = false},
        // Any height left over stays empty at the bottom.
        Spacer(0),
    });
}

}  // namespace orvax
