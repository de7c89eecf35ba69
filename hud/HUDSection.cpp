/*
 * Lays out an instrument's header row above its content in a leading-aligned vertical stack, 5
 * points apart.
 */
#include "hud/HUDSection.hpp"

#include <vector>

#include "hud/HUD.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

ui::View HUDSection::body() const {
    // The rule has a fixed height but no width, so it takes the room the tick, title and note
    // leave in the row.
    std::vector<ui::View> row = {
        ui::Rectangle().fill(ui::boost(HUD::cyan, 2)).frame({.width = 3, .height = 8}),
        ui::TextVerbatim(title)
            .font(Font::system(8.5, FontWeight::bold, FontDesign::monospaced))
            .tracking(1.8)
            .foregroundStyle(HUD::cyan.opacity(0.9))
            .lineLimit(1),
        ui::Rectangle().fill(HUD::cyan.opacity(0.18)).frame({.height = 1}),
    };
    // Only a non-empty note adds a fourth element; otherwise the rule ends the row.
    if (!trailing.empty())
        row.push_back(ui::TextVerbatim(trailing)
                          .font(Font::system(8, FontWeight::medium, FontDesign::monospaced))
                          .foregroundStyle(HUD::dim)
                          .lineLimit(1));
    return ui::VStack(ui::HorizontalAlignment::leading, 5, {
        ui::HStack(ui::VerticalAlignment::center, 5, std::move(row)),
        content,
    });
}

}  // namespace orvax
