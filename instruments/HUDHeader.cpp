/*
 * Builds the top bar from a snapshot and three settings. The left column holds the mark and,
 * unless compact, the chip subtitle. The right column holds the snapshot time over a status light
 * whose colour, word and blink all follow `live`. A close button is appended only when a callback
 * is set. Every size switches between two sets by `compact`, and each body() call recomputes
 * everything from the fields.
 */
#include "instruments/HUDHeader.hpp"

#include <vector>

#include "foundation/Numeric.hpp"
#include "hud/HUD.hpp"
#include "hud/PulseDot.hpp"
#include "hud/TextCase.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

std::string HUDHeader::chipLabel() const { return "TELEMETRY // " + uppercased(s.chip); }

bool HUDHeader::blinkOn() const {
    if (!live) return true;
    // Truncates toward zero, so 12.9 gives 12 (even, on), 13.2 gives 13 (off), and -3.5 gives -3,
    // whose remainder -1 is not 0 (off). An empty optional also means off.
    const auto seconds = foundation::truncatedInt64(s.timestamp.unixTime());
    return seconds && *seconds % 2 == 0;
}

ui::Color HUDHeader::statusColor() const { return live ? HUD::green : HUD::cyan; }

const char* HUDHeader::statusWord() const { return live ? "LIVE" : "SYNC"; }

ui::View HUDHeader::body() const {
    // Compact and full sizes in pairs, e.g. the title is 11 points compact and 15 otherwise.
    const double g = compact ? 8 : 10;   // glyph
    const double t = compact ? 11 : 15;  // title
    const double r = compact ? 3 : 5;    // title tracking
    const double m = compact ? 10 : 13;  // time

    std::vector<ui::View> mark = {
        ui::HStack(ui::VerticalAlignment::center, 5, {
            ui::Image("hexagon.fill")
                .foregroundStyle(ui::boost(HUD::cyan, 2.2973969f))  // 2^1.2
                .font(Font::system(g)),
            ui::Text("ORVAX")
                .font(Font::system(t, FontWeight::heavy, FontDesign::monospaced))
                .tracking(r)
                .foregroundStyle(ui::boost(HUD::text, 1.5157166f))  // 2^0.6
                .shadow(ui::boost(HUD::cyan, 2), 5, 0, 0),
        }),
    };
    // The chip line exists only in the full header; lineLimit(1) keeps a long chip name from
    // wrapping.
    if (!compact)
        mark.push_back(ui::TextVerbatim(chipLabel())
                           .font(Font::system(7.5, FontWeight::medium, FontDesign::monospaced))
                           .tracking(1.2)
                           .foregroundStyle(HUD::dim)
                           .lineLimit(1));

    // Spacer(0) has no minimum length, so the two columns may meet when space is tight.
    std::vector<ui::View> bar = {
        ui::VStack(ui::HorizontalAlignment::leading, 1, std::move(mark)),
        ui::Spacer(0),
        ui::VStack(ui::HorizontalAlignment::trailing, 1, {
            ui::Text(s.timestamp, ui::DateStyle::time)
                .font(Font::system(m, FontWeight::semibold, FontDesign::monospaced))
                .foregroundStyle(ui::boost(HUD::cyan, 1.5157166f))
                .monospacedDigit(),
            ui::HStack(ui::VerticalAlignment::center, 3, {
                PulseDot{.color = statusColor(), .on = blinkOn()},
                ui::Text(statusWord())
                    .font(Font::system(7, FontWeight::bold, FontDesign::monospaced))
                    .tracking(1.2)
                    .foregroundStyle(statusColor()),
            }),
        }),
    };
    // An empty std::function tests false, so no button and no padding are added.
    if (onClose)
        bar.push_back(ui::Button(onClose,
                                 ui::Image("xmark")
                                     .font(Font::system(8, FontWeight::bold))
                                     .foregroundStyle(HUD::dim)
                                     .frame({.width = 16, .height = 16})
                                     .overlay(ui::Rectangle().stroke(HUD::dim.opacity(0.4), 1)),
                                 "close")
                          .buttonStyle(ui::ButtonStyle::plain)
                          .help("Hide (\u2303\u2325\u2318N)")
                          .padding(ui::EdgeSet::leading(), 4));

    // Top alignment lines the mark up with the time even when the chip line makes the left column
    // taller.
    return ui::HStack(ui::VerticalAlignment::top, 6, std::move(bar));
}

}  // namespace orvax
