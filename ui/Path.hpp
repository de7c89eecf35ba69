#pragma once
// A 2D path of moves, lines, cubic curves and closes, as SwiftUI's Path.
#include <vector>

#include "ui/Geometry.hpp"

namespace ui {

class Path {
public:
    enum class Op { move, line, cubic, close };
    struct Element {
        Op op;
        Point p[3];  // move/line: p[0]; cubic: control 1, control 2, end
        // Compares only the points the operation uses.
        friend bool operator==(const Element& a, const Element& b);
    };

    void move(Point to);
    void addLine(Point to);
    void addLines(const std::vector<Point>& points);  // move to the first, line to the rest
    void addCurve(Point c1, Point c2, Point to);
    void closeSubpath();
    // Full ellipse inscribed in r, starting at (maxX, midY) and running clockwise on screen.
    void addEllipse(Rect r);
    // Rectangle starting top-left, clockwise on screen, closed.
    void addRect(Rect r);
    // Arc about `center` from `start` to `end`, clockwise on screen when end > start.
    void addArc(Point center, double radius, Angle start, Angle end);

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }

    // The part between the arc-length fractions from and to of the whole path (clamped to [0,1]);
    // empty when from >= to.
    Path trimmed(double from, double to) const;
    // The path with curves replaced by line segments within `tolerance` points.
    Path flattened(double tolerance = 0.05) const;
    Rect boundingBox() const;
    // The path moved by (dx, dy).
    Path offsetBy(double dx, double dy) const;
    // Total arc length (curves measured within a small fraction of a point).
    double length() const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Element> elements_;
};

}  // namespace ui
