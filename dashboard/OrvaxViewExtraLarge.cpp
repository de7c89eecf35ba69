// The extraLarge layout: two columns. On the left the large layout's column with the network
// graph and the footer in place of the power panel; on the right the close row, the load and
// temperature trace, the power panel with its statistics, the top processes and the sleep guard.
#include "dashboard/OrvaxView.hpp"

#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"
#include "instruments/CoreMatrix.hpp"
#include "instruments/HUDFooter.hpp"
#include "instruments/HUDHeader.hpp"
#include "instruments/MiniGauges.hpp"
#include "instruments/NetGraph.hpp"
#include "instruments/PowerCore.hpp"
#include "instruments/ProcessList.hpp"
#include "instruments/ReactorGauge.hpp"
#include "instruments/SleepGuard.hpp"
#include "instruments/ThermalCells.hpp"
#include "instruments/TraceGraph.hpp"

namespace orvax {

ui::View OrvaxView::extraLarge() const {
    using namespace ui;
    // The close control sits above the right column, so the header never has one here.
    std::vector<View> closeRow = {Spacer()};
    if (actions.close)
        closeRow.push_back(Button(actions.close,
                                  Image("xmark")
                                      .font(Font::system(8, FontWeight::bold))
                                      .foregroundStyle(HUD::dim)
                                      .frame({.width = 16, .height = 16})
                                      .overlay(Rectangle().stroke(HUD::dim.opacity(0.4), 1)),
                                  "close")
                               .buttonStyle(ButtonStyle::plain));
    return HStack(VerticalAlignment::top, 18, {
        VStack(HorizontalAlignment::center, 8, {
            HUDHeader{.s = s, .live = live, .compact = false, .onClose = {}},
            HStack(VerticalAlignment::center, 12, {
                ReactorGauge{.value = s.cpu, .temp = s.cpuTemp, .phase = gaugePhase(s, live), .diameter = 100},
                MiniGauges{.s = s, .diameter = 34},
            }),
            CoreMatrix{.s = s, .barHeight = 30},
            ThermalCells{.s = s},
            View(NetGraph{.s = s}).frame({.maxHeight = infinity}),
            HUDFooter{.s = s},
        }),
        VStack(HorizontalAlignment::center, 8, {
            HStack(std::move(closeRow)).frame({.height = actions.close ? 16.0 : 0.0}),
            HUDSection{
                .title = "LOAD / TEMP TRACE",
                .trailing = "60s",
                .content = View(TraceGraph{.s = s}).frame({.minHeight = 42, .maxHeight = infinity}),
            },
            PowerCore{.s = s, .showStats = true},
            ProcessList{.s = s, .count = 5},
            SleepGuard{.s = s, .onEject = actions.eject},
        }),
    });
}

}  // namespace orvax
