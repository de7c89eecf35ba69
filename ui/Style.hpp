#pragma once
// Shape styles (colours and gradients) and stroke styles.
#include <variant>
#include <vector>

#include "ui/Color.hpp"
#include "ui/Geometry.hpp"

namespace ui {

// Colours placed evenly at i / (n - 1).
struct Gradient {
    std::vector<Color> colors;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct LinearGradient {
    Gradient gradient;
    UnitPoint startPoint = UnitPoint::top();
    UnitPoint endPoint = UnitPoint::bottom();
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// Radii in points, circular whatever the frame's aspect.
struct RadialGradient {
    Gradient gradient;
    UnitPoint center = UnitPoint::center();
    double startRadius = 0;
    double endRadius = 0;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// Colour sweeps clockwise from startAngle to endAngle; the missing sector is split halfway
// between the last and the first colour.
struct AngularGradient {
    Gradient gradient;
    UnitPoint center = UnitPoint::center();
    Angle startAngle = Angle::degrees(0);
    Angle endAngle = Angle::degrees(360);
    friend bool operator==(const AngularGradient&, const AngularGradient&) = default;
};

// What a fill, stroke or text is painted with. Gradients map their unit space onto the frame of
// the shape view being drawn.
using ShapeStyle = std::variant<Color, LinearGradient, RadialGradient, AngularGradient>;

// Applies an opacity to every colour of a style.
ShapeStyle withOpacity(const ShapeStyle& style, double opacity);

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash = {};
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

}  // namespace ui
