/*
 * Draws three caption-and-temperature lines in a plain vertical stack. The CPU and SSD lines use
 * ThermalCells' four-step colour scale, and the battery line uses its single 40 °C threshold.
 */
#include "instruments/ThermalStack.hpp"

#include "hud/HUD.hpp"
#include "instruments/ThermalCells.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// The fixed 24-point caption column keeps the three temperatures lined up with each other.
ui::View ThermalStack::row(const std::string& label, double value, const ui::Color& color) {
    return ui::HStack(ui::VerticalAlignment::center, 6, {
        ui::TextVerbatim(label)
            .font(Font::system(8, FontWeight::bold, FontDesign::monospaced))
            .foregroundStyle(HUD::dim)
            .frame({.width = 24, .alignment = ui::Alignment::leading()}),
        ui::TextVerbatim(HUD::temperature(value))
            .font(Font::system(13, FontWeight::bold, FontDesign::monospaced))
            .foregroundStyle(ui::boost(color, 1.866066f))  // 2^0.9
            .monospacedDigit(),
    });
}

ui::View ThermalStack::body() const {
    return ui::VStack(ui::HorizontalAlignment::leading, 5, {
        row("CPU", s.cpuTemp, ThermalCells::temperatureColor(s.cpuTemp)),
        row("SSD", s.ssdTemp, ThermalCells::temperatureColor(s.ssdTemp)),
        row("BAT", s.batteryTemp, ThermalCells::batteryColor(s.batteryTemp)),
    });
}

}  // namespace orvax
