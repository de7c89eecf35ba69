#pragma once
#include "ui/Geometry.hpp"
#include "ui/Path.hpp"

namespace orvax {

// A rectangle with its top-left and bottom-right corners cut at 45 degrees: one closed subpath of
// six vertices, clockwise on screen. The chamfer is not clamped (an oversize one crosses itself);
// a non-finite rectangle or chamfer gives an empty path.
struct HUDShape {
    double chamfer = 0;

    static constexpr const char* typeName = "HUDShape";
    ui::Path path(ui::Rect rect) const;
};

}  // namespace orvax
