// Stand-ins for toolkit-core functions the backend tests call, used only while the core library
// is not part of the build.
#include "ui/Color.hpp"
#include "ui/Path.hpp"

#include <numbers>

namespace ui {

// The colour is returned unchanged, whatever the flag says.
Color resolve(const Color& c, bool) { return c; }

void Path::move(Point to) { elements_.push_back({Op::move, {to}}); }
void Path::addLine(Point to) { elements_.push_back({Op::line, {to}}); }
void Path::addCurve(Point c1, Point c2, Point to) { elements_.push_back({Op::cubic, {c1, c2, to}}); }
void Path::closeSubpath() { elements_.push_back({Op::close, {}}); }
// Walks from the origin through the other three corners, then closes the subpath.
void Path::addRect(Rect r) {
    move(r.origin);
    addLine({r.maxX(), r.minY()});
    addLine({r.maxX(), r.maxY()});
    addLine({r.minX(), r.maxY()});
    closeSubpath();
}
void Path::addEllipse(Rect r) {
    // k is the usual cubic Bézier constant for a quarter ellipse: each control point lies k times
    // the radius from its arc's endpoint.
    const double k = 0.5522847498, cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    // Starts at the rightmost point; four quarter arcs then pass through the bottom, left and top
    // extremes and return.
    move({cx + rx, cy});
    addCurve({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    addCurve({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    addCurve({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    addCurve({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    closeSubpath();
}

}  // namespace ui
