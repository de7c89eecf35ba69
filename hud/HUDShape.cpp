/*
 * Builds the chamfered panel outline, starting just after the top-left cut and going clockwise
 * through six vertices.
 */
#include "hud/HUDShape.hpp"

#include "hud/PathChecks.hpp"

namespace orvax {

ui::Path HUDShape::path(ui::Rect rect) const {
    const double c = chamfer;
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    ui::Path p;
    p.move({minX + c, minY});
    p.addLine({maxX, minY});
    p.addLine({maxX, maxY - c});
    p.addLine({maxX - c, maxY});
    p.addLine({minX, maxY});
    p.addLine({minX, minY + c});
    // Closing draws the top-left diagonal back to the start.
    p.closeSubpath();
    return finiteOrEmpty(std::move(p));
}

}  // namespace orvax
