#pragma once
// Gradient colour maths shared by the Cairo painter and its tests: non-premultiplied sRGB
// interpolation and the angular sweep.
#include <array>
#include <cstdint>
#include <vector>

#include "ui/Color.hpp"
#include "ui/DisplayList.hpp"

namespace ui::backend {

// A colour stop, components already resolved and clamped to [0, 1], not premultiplied.
struct ColorStop {
    double offset;
    double r, g, b, a;
};

// The stops of colours placed evenly at i / (n - 1). Where neighbours differ in alpha, stops
// are added in between so that a premultiplying interpolator stays within 1/255 of the
// non-premultiplied result.
std::vector<ColorStop> gradientStops(const std::vector<Color>& colors, bool extendedRange);

// The non-premultiplied colour at t in [0, 1] of a stop list (pad at both ends).
ColorStop colorAt(const std::vector<ColorStop>& stops, double t);

// Premultiplied ARGB32 of a straight colour, as Cairo stores pixels.
std::uint32_t premultipliedARGB(const ColorStop& c);

// Position in [0, 1] of direction `theta` (radians, clockwise on screen from 3 o'clock) in a
// sweep from `start` to `end`. Outside the sweep the gap is split halfway: the half next to
// `end` gives 1, the half next to `start` gives 0. Beyond one turn, only the last turn counts.
double angularPosition(double theta, double start, double end);

// An image of an angular gradient over device pixels [x, x+width) × [y, y+height), where a
// device pixel centre (px, py) shows the colour at the point toDevice⁻¹(px, py) seen from
// `center`: premultiplied ARGB32, written into rows of `rowPixels` pixels each from `pixels` on
// (a Cairo image's memory).
void fillAngular(std::uint32_t* pixels, int rowPixels, const std::vector<ColorStop>& stops, Point center, double start,
                 double end, const Transform& toDevice, int x, int y, int width, int height);

}  // namespace ui::backend
