#pragma once
#include "ui/Geometry.hpp"
#include "ui/Path.hpp"

namespace orvax {

// Four corner brackets lying on the outline of a HUDShape with the same chamfer: the two cut
// corners include the diagonal, the two square corners are plain right angles. Four open subpaths
// (top-left, bottom-right, top-right, bottom-left); a non-finite input gives an empty path.
struct CornerFrame {
    double chamfer = 0;
    double length = 0;

    static constexpr const char* typeName = "CornerFrame";
    ui::Path path(ui::Rect rect) const;
};

}  // namespace orvax
