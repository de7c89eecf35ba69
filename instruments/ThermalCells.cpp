/*
 * Builds the thermal panel's four cells from the snapshot's temperatures, all made by one static
 * cell function. A cell takes its colour from the four-step scale or, when warn is given, from a
 * single amber threshold. Its bar length comes from barFraction. body lays the cells side by side
 * under a "THERMAL" section, with HUD::thermalText's reading of the thermal state on the right.
 */
#include "instruments/ThermalCells.hpp"

#include <algorithm>

#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

ui::Color ThermalCells::temperatureColor(double t) {
    if (t >= 90) return HUD::red;
    if (t >= 75) return HUD::amber;
    if (t >= 55) return HUD::cyan;
    return HUD::green;
}

// ThermalStack uses this for its battery line. cell with warn = 40 gives the same amber/green
// split.
ui::Color ThermalCells::batteryColor(double t) { return t >= 40 ? HUD::amber : HUD::green; }

double ThermalCells::barFraction(double t) {
    // The bar spans 25 to 105 °C: 65 °C gives 40 ÷ 80 = 0.5, and 25 °C or below gives 0.
    double f = (t - 25) / 80;
    if (f > 1) f = 1;
    if (!(f > 0)) f = 0;  // also a NaN
    return f;
}

ui::View ThermalCells::cell(const std::string& label, double value, std::optional<double> warn) {
    // With warn set, only value >= warn turns the cell amber. NaN fails that comparison and shows
    // green.
    const ui::Color c = warn ? (value >= *warn ? HUD::amber : HUD::green) : temperatureColor(value);
    const double f = barFraction(value);
    const auto mono = FontDesign::monospaced;
    return ui::VStack(ui::HorizontalAlignment::leading, 2, {
               ui::TextVerbatim(label)
                   .font(Font::system(7, FontWeight::bold, mono))
                   .tracking(0.8)
                   .foregroundStyle(HUD::dim)
                   .lineLimit(1),
               ui::TextVerbatim(HUD::temperature(value))
                   .font(Font::system(15, FontWeight::bold, mono))
                   .foregroundStyle(ui::boost(c, 1.866066f))    // 2^0.9
                   .shadow(ui::boost(c, 1.5157166f), 4, 0, 0)  // 2^0.6
                   .monospacedDigit(),
               ui::GeometryReader([c, f](ui::Size size) {
                   // The fill is w × f wide: a 65 °C cell 100 points wide fills 50.
                   const double w = size.width;
                   return ui::ZStack(ui::Alignment::leading(), {
                       ui::Rectangle().fill(c.opacity(0.12)),
                       ui::Rectangle().fill(ui::boost(c, 2.0f)).frame({.width = w * f}),
                   });
               })
                   .frame({.height = 2}),
           })
        .padding(6)
        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
        .background(c.opacity(0.05))
        .overlay(ui::Rectangle().stroke(c.opacity(0.2), 1));
}

// Only the battery cell passes a threshold. The three other cells use the four-step scale.
ui::View ThermalCells::body() const {
    return HUDSection{
        .title = "THERMAL",
        .trailing = HUD::thermalText(s.thermalState),
        .content = ui::HStack(ui::VerticalAlignment::center, 6, {
            cell("CPU AVG", s.cpuTemp, std::nullopt),
            cell("CPU PEAK", s.cpuTempMax, std::nullopt),
            cell("SSD", s.ssdTemp, std::nullopt),
            cell("BATTERY", s.batteryTemp, 40),
        }),
    };
}

}  // namespace orvax
