#pragma once
// The placed tree resolved into drawing commands, back to front. Every item carries the
// transform, opacity and shadows that apply to it (opacity and shadow act per drawn leaf).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ui/Geometry.hpp"
#include "ui/Path.hpp"
#include "ui/Style.hpp"
#include "ui/Text.hpp"

namespace ui {

// Affine transform in cairo's order: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
struct Transform {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    static Transform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Transform rotation(Angle a, Point about);
    Transform concat(const Transform& inner) const;  // this ∘ inner: inner applies first
    Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    friend bool operator==(const Transform&, const Transform&) = default;
};

struct Shadow {
    Color color;
    double radius = 0;  // Gaussian standard deviation, points
    double x = 0, y = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Paths are in root coordinates before `transform`; styleFrame is the frame of the shape view
// that gradients map their unit space onto.
struct FillItem {
    Path path;
    ShapeStyle style;
    Rect styleFrame;
    bool evenOdd = false;
    friend bool operator==(const FillItem&, const FillItem&) = default;
};

struct StrokeItem {
    Path path;
    ShapeStyle style;
    Rect styleFrame;
    StrokeStyle stroke;
    friend bool operator==(const StrokeItem&, const StrokeItem&) = default;
};

// Lines as measured; each drawn with its baseline at frame.minY + line.baseline.
struct TextItem {
    std::vector<TextLine> lines;
    TextStyle style;
    Rect frame;
    ShapeStyle fill;
    HorizontalAlignment alignment = HorizontalAlignment::leading;
    friend bool operator==(const TextItem&, const TextItem&) = default;
};

struct DisplayItem {
    std::variant<FillItem, StrokeItem, TextItem> content;
    Transform transform;
    double opacity = 1;
    std::vector<Shadow> shadows;  // outermost first
    friend bool operator==(const DisplayItem&, const DisplayItem&) = default;
};

// A hash of everything an item draws: equal items hash alike (0 and -0 too). Hosts and the
// backend's caches use it to find what a picture has in common with an earlier one.
std::uint64_t hashValue(const DisplayItem& item);

// Equal lists draw the same picture, so a host holding the last list it drew can skip drawing an
// equal one (a list holding NaN never equals itself and is simply drawn again).
struct DisplayList {
    Size size;
    std::vector<DisplayItem> items;

    // A hash of the size and every item in order: a cheap fingerprint to keep instead of a copy.
    std::uint64_t hash() const;
    friend bool operator==(const DisplayList&, const DisplayList&) = default;
};

}  // namespace ui
