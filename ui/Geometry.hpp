/*
 * Plain value types for layout: points, sizes and rectangles in points, angles stored in radians,
 * unit points, alignments, edge bit sets and size proposals. Rect derives its edges and midpoints
 * from origin and size without normalising, so a negative width gives a maxX below minX. The types
 * with a defaulted == compare field by field with exact floating-point equality.
 */
#pragma once
// Points, sizes, rectangles, angles and alignments. Points, origin top-left, y down;
// angles positive clockwise on screen.
#include <cmath>
#include <numbers>
#include <optional>

namespace ui {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    // With y down, origin is the rectangle's top-left corner, the minX and minY corner.
    Point origin;
    Size size;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    // For a rect at x 10 with width 30, midX is 10 + 15 = 25.
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Angle {
    double radians = 0;
    // degrees(180) gives pi radians; degreesValue converts back, up to floating-point rounding.
    static Angle degrees(double d) { return {d * std::numbers::pi / 180.0}; }
    static Angle fromRadians(double r) { return {r}; }
    double degreesValue() const { return radians * 180.0 / std::numbers::pi; }
    friend bool operator==(const Angle&, const Angle&) = default;
};

// A point in a view's unit space: (0,0) top-leading, (1,1) bottom-trailing.
struct UnitPoint {
    // A default-constructed UnitPoint is the centre, the same point center() returns.
    double x = 0.5, y = 0.5;
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint trailing() { return {1, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint topTrailing() { return {1, 0}; }
    static constexpr UnitPoint bottomLeading() { return {0, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom, firstTextBaseline, lastTextBaseline };

struct Alignment {
    // A default-constructed Alignment is centred on both axes, which is exactly what center()
    // returns.
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
    static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
};

// Edge sets for padding.
enum class Edge : unsigned { top = 1, leading = 2, bottom = 4, trailing = 8 };
struct EdgeSet {
    // Each bit is one Edge value. The default 15 sets all four bits, matching all().
    unsigned bits = 15;
    static constexpr EdgeSet all() { return {15}; }
    static constexpr EdgeSet top() { return {1}; }
    static constexpr EdgeSet leading() { return {2}; }
    static constexpr EdgeSet bottom() { return {4}; }
    static constexpr EdgeSet trailing() { return {8}; }
    // horizontal is leading | trailing, that is 2 + 8 = 10; vertical is top | bottom, 1 + 4 = 5.
    static constexpr EdgeSet horizontal() { return {2 | 8}; }
    static constexpr EdgeSet vertical() { return {1 | 4}; }
    // True when the bit of e is set: horizontal().contains(Edge::leading) is true, while
    // horizontal().contains(Edge::top) is false.
    bool contains(Edge e) const { return bits & static_cast<unsigned>(e); }
};

// A layout proposal: an absent length asks for the ideal size on that axis.
struct ProposedSize {
    // Each axis is independent: a width of 300 with no height proposes 300 points wide and asks
    // for the ideal height.
    std::optional<double> width, height;
};

}  // namespace ui
