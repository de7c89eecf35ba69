/*
 * Derives the three gauge inputs (fraction, detail text and colour) from the snapshot and stacks
 * the gauges. Spacing is a fifth of the diameter, so 40-point rings sit 8 points apart.
 */
#include "instruments/MiniGauges.hpp"

#include "hud/HUD.hpp"
#include "instruments/MiniGauge.hpp"

namespace orvax {

std::string MiniGauges::gpuDetail() const { return HUD::gpuDetail(s.gpuCores); }

// 9 used of 18 gives 0.5; a zero or NaN total fails the test and gives 0 instead of dividing.
double MiniGauges::memoryFraction() const { return s.memTotalGB > 0 ? s.memUsedGB / s.memTotalGB : 0; }

std::string MiniGauges::memoryDetail() const { return HUD::memoryDetail(s.memUsedGB, s.memTotalGB); }

// The two ends are tested first, so only pressures strictly between 1 and 4 reach amber.
ui::Color MiniGauges::memoryColor() const {
    if (s.memPressure >= 4) return HUD::red;
    if (s.memPressure <= 1) return HUD::green;
    return HUD::amber;
}

// 24 free of 100 gives 0.76 used.
double MiniGauges::diskFraction() const { return s.diskTotalGB > 0 ? 1 - s.diskFreeGB / s.diskTotalGB : 0; }

std::string MiniGauges::diskDetail() const { return HUD::diskFree(s.diskFreeGB); }

ui::View MiniGauges::body() const {
    return ui::VStack(ui::HorizontalAlignment::center, diameter * 0.2, {
        MiniGauge{.label = "GPU", .value = s.gpu, .detail = gpuDetail(), .color = HUD::violet, .diameter = diameter},
        MiniGauge{.label = "MEM", .value = memoryFraction(), .detail = memoryDetail(), .color = memoryColor(),
                  .diameter = diameter},
        MiniGauge{.label = "SSD", .value = diskFraction(), .detail = diskDetail(), .color = HUD::cyan,
                  .diameter = diameter},
    });
}

}  // namespace orvax
