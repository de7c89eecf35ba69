/*
 * Turns the battery record into the panel. status fills the title row's trailing text, levelColor
 * tints both the big percentage and the cells, and the four-stat row is added only when showStats
 * is set. The static helpers depend only on the Battery passed in.
 */
#include "instruments/PowerCore.hpp"

#include <vector>

#include "hud/BatteryCells.hpp"
#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

std::string PowerCore::status(const Snapshot::Battery& b) {
    // The time text brings its own leading separator ("DISCHARGE" plus it reads "DISCHARGE ·
    // 2:05"). It is empty outside the range that HUD::timeRemaining shows.
    const std::string time = HUD::timeRemaining(b.timeRemaining);
    // Checked before charging, so a record that is both full and charging reads "FULL · AC".
    if (b.full) return "FULL \u00B7 AC";
    if (b.charging) return "CHARGING \u00B7 " + std::to_string(b.adapterW) + "W" + time;
    if (b.onAC) return "AC \u00B7 HOLD";
    return "DISCHARGE" + time;
}

ui::Color PowerCore::levelColor(const Snapshot::Battery& b) {
    // Mains power wins over the charge level. Otherwise exactly 30 % is amber, because the test is
    // strictly above, and exactly 15 % is red.
    if (b.onAC) return HUD::green;
    if (b.percent > 30) return HUD::green;
    if (b.percent > 15) return HUD::amber;
    return HUD::red;
}

// NaN fails `>= 0` and so reads amber.
ui::Color PowerCore::flowColor(const Snapshot::Battery& b) { return b.watts >= 0 ? HUD::green : HUD::amber; }

ui::Color PowerCore::healthColor(const Snapshot::Battery& b) { return b.health >= 0.8 ? HUD::green : HUD::amber; }

// An unbounded maxWidth lets the four stat columns spread across the row while keeping their text
// at the leading edge.
ui::View PowerCore::stat(const std::string& label, const std::string& value, const ui::Color& color) {
    return ui::VStack(ui::HorizontalAlignment::leading, 1, {
               ui::TextVerbatim(label)
                   .font(Font::system(7, FontWeight::bold, FontDesign::monospaced))
                   .tracking(0.8)
                   .foregroundStyle(HUD::dim),
               ui::TextVerbatim(value)
                   .font(Font::system(11, FontWeight::semibold, FontDesign::monospaced))
                   .foregroundStyle(color)
                   .monospacedDigit(),
           })
        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()});
}

ui::View PowerCore::body() const {
    const Snapshot::Battery& b = s.battery;
    const ui::Color level = levelColor(b);
    // "%%" yields a literal percent sign. The fixed 64-point frame keeps the cells at the same x
    // however many digits the percentage has.
    std::vector<ui::View> rows = {
        ui::HStack(ui::VerticalAlignment::center, 10, {
            ui::Text(ui::LocalizedStringKey("%lld%%", {b.percent}))
                .font(Font::system(22, FontWeight::heavy, FontDesign::monospaced))
                .foregroundStyle(ui::boost(level, 1.866066f))  // 2^0.9
                .monospacedDigit()
                .shadow(ui::boost(level, 1.7411011f), 6, 0, 0)  // 2^0.8
                .frame({.width = 64, .alignment = ui::Alignment::leading()}),
            ui::View(BatteryCells{.percent = b.percent, .color = level, .count = 20}).frame({.height = 16}),
        }),
    };
    // Without stats the panel is a single row of percentage and cells.
    if (showStats)
        rows.push_back(ui::HStack(ui::VerticalAlignment::center, 0, {
            stat("FLOW", HUD::flow(b.watts), flowColor(b)),
            stat("SYSTEM", HUD::watts(b.systemLoadW), HUD::text),
            stat("HEALTH", HUD::health(b.health), healthColor(b)),
            stat("CYCLES", std::to_string(b.cycles), HUD::text),
        }));
    // The status sits on the title row, and the rows below are spaced 6 points apart.
    return HUDSection{
        .title = "POWER CORE",
        .trailing = status(b),
        .content = ui::VStack(ui::HorizontalAlignment::center, 6, std::move(rows)),
    };
}

}  // namespace orvax
