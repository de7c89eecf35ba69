#include "hud/CornerFrame.hpp"

#include "hud/PathChecks.hpp"

namespace orvax {

// The sums are formed left to right ((minY + c) + L), so the arms meet the HUDShape outline's
// vertices bit for bit.
ui::Path CornerFrame::path(ui::Rect rect) const {
    const double c = chamfer, L = length;
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    ui::Path p;
    p.move({minX, minY + c + L});
    p.addLine({minX, minY + c});
    p.addLine({minX + c, minY});
    p.addLine({minX + c + L, minY});

    p.move({maxX, maxY - c - L});
    p.addLine({maxX, maxY - c});
    p.addLine({maxX - c, maxY});
    p.addLine({maxX - c - L, maxY});

    p.move({maxX - L, minY});
    p.addLine({maxX, minY});
    p.addLine({maxX, minY + L});

    p.move({minX + L, maxY});
    p.addLine({minX, maxY});
    p.addLine({minX, maxY - L});
    return finiteOrEmpty(std::move(p));
}

}  // namespace orvax
