/*
 * Builds the "ACTIVE PROCESSES" rows from the snapshot's process array. shownRows decides how many
 * rows there are. Each row takes its colour from rowColor, its bar length from barFraction and its
 * label from valueText, all read from the same cpu value. body wraps the rows in a HUDSection
 * whose content height comes from claimedRows rather than shownRows, so the panel keeps its size
 * when fewer processes arrive than count asks for.
 */
#include "instruments/ProcessList.hpp"

#include <algorithm>
#include <vector>

#include "foundation/Format.hpp"
#include "hud/HUD.hpp"
#include "hud/HUDSection.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// cpu is a percent, so dividing by 100 puts the thresholds at 0.9 and 0.5: 95.0 gives 0.95 and
// red, 60 gives amber, 30 gives cyan.
ui::Color ProcessList::rowColor(double cpu) {
    const double f = cpu / 100;
    if (f >= 0.9) return HUD::red;
    if (f >= 0.5) return HUD::amber;
    return HUD::cyan;
}

// A usage above 100 % (several busy cores) fills the bar and goes no further: 250 gives 2.5, which
// is cut to 1.
double ProcessList::barFraction(double cpu) {
    double f = cpu / 100;
    if (f > 1) f = 1;
    if (!(f > 0)) f = 0;
    return f;
}

std::string ProcessList::valueText(double cpu) { return foundation::format("%5.1f", cpu); }

// A negative int64 cast to size_t would wrap to a huge row count, so it is mapped to 0 before the
// cast.
std::size_t ProcessList::claimedRows() const { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// Capping by procs.size() keeps procs[i] in the loop inside the array: count 8 with five processes
// shows five rows.
std::size_t ProcessList::shownRows() const { return std::min(claimedRows(), s.procs.size()); }

ui::View ProcessList::body() const {
    std::vector<ui::View> rows;
    rows.reserve(shownRows());
    for (std::size_t i = 0; i < shownRows(); ++i) {
        const Snapshot::Proc& p = s.procs[i];
        const ui::Color colour = rowColor(p.cpu);
        const double fraction = barFraction(p.cpu);
        rows.push_back(
            ui::HStack(ui::VerticalAlignment::center, 6, {
                ui::TextVerbatim(p.name)
                    .font(Font::system(9, FontWeight::medium, FontDesign::monospaced))
                    .foregroundStyle(HUD::text)
                    .lineLimit(1)
                    .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}),
                ui::GeometryReader([colour, fraction](ui::Size g) {
                    // The filled width is fraction times the width offered to the reader, so
                    // inside the 70-point frame a 41 % process draws 0.41 × 70 = 28.7 points.
                    return ui::ZStack(ui::Alignment::leading(), {
                        ui::Rectangle().fill(HUD::cyan.opacity(0.08)),
                        ui::Rectangle().fill(ui::boost(colour, 1.7411011f)).frame({.width = fraction * g.width}),  // 2^0.8
                    });
                })
                    .frame({.width = 70, .height = 4}),
                // One line: a usage of 10000 % and more (a hundred busy cores) would wrap in the
                // column and spill out of its row.
                ui::TextVerbatim(valueText(p.cpu))
                    .font(Font::system(9, FontWeight::semibold, FontDesign::monospaced))
                    .foregroundStyle(colour)
                    .monospacedDigit()
                    .lineLimit(1)
                    .frame({.width = 36, .alignment = ui::Alignment::trailing()}),
            })
                .frame({.height = 12}));
    }
    // The height reserves 15 points per claimed row (a 12-point row plus the 3-point spacing),
    // aligned to the top: count 5 claims 75 points even when only two processes arrived.
    return HUDSection{
        .title = "ACTIVE PROCESSES",
        .trailing = "%CPU",
        .content = ui::VStack(ui::HorizontalAlignment::leading, 3, std::move(rows))
                       .frame({.height = static_cast<double>(claimedRows()) * 15, .alignment = ui::Alignment::top()}),
    };
}

}  // namespace orvax
