#pragma once
#include "ui/Geometry.hpp"
#include "ui/Path.hpp"

namespace orvax {

// An even grid over a rectangle: vertical lines at minX + k * step, then horizontal lines at
// minY + k * step, each a two-point subpath. The far edge gets a line only when the extent is an
// exact multiple of the step. A step that is not positive and finite, or a non-finite rectangle, gives an
// empty path; at most `maxLinesPerAxis` lines are drawn per direction, so a tiny step over a huge
// rectangle stays bounded (the grid then covers only the first maxLinesPerAxis steps).
struct GridLines {
    double step = 16;

    static constexpr const char* typeName = "GridLines";
    // 4096 lines at the backdrop's 16-point step span 65 536 points, far beyond any widget.
    static constexpr int maxLinesPerAxis = 4096;

    ui::Path path(ui::Rect rect) const;
};

}  // namespace orvax
