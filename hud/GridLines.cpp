#include "hud/GridLines.hpp"

#include <cmath>
#include <vector>

namespace orvax {

namespace {

// Positions min + k * step for k = 0, 1, ...: each one fused multiply-add (so rounding does not
// accumulate), all below max, plus the first one not below max if it equals max exactly.
std::vector<double> gridPositions(double min, double max, double step) {
    std::vector<double> out;
    for (int k = 0; k < GridLines::maxLinesPerAxis; ++k) {
        const double v = std::fma(static_cast<double>(k), step, min);
        if (v < max) {
            out.push_back(v);
            continue;
        }
        if (v == max) out.push_back(v);
        break;
    }
    return out;
}

}  // namespace

ui::Path GridLines::path(ui::Rect rect) const {
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    ui::Path p;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(minX) || !std::isfinite(maxX) ||
        !std::isfinite(minY) || !std::isfinite(maxY))
        return p;
    for (double x : gridPositions(minX, maxX, step)) {
        p.move({x, minY});
        p.addLine({x, maxY});
    }
    for (double y : gridPositions(minY, maxY, step)) {
        p.move({minX, y});
        p.addLine({maxX, y});
    }
    return p;
}

}  // namespace orvax
