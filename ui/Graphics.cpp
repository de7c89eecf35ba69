// Colours, styles, font weights and affine transforms.
#include <algorithm>
#include <cmath>

#include "ui/Color.hpp"
#include "ui/DisplayList.hpp"
#include "ui/Font.hpp"
#include "ui/Style.hpp"

namespace ui {

namespace {

// The sRGB transfer functions, extended to negative values by symmetry.
double toLinear(double c) {
    // Below 0.04045 the curve is linear and above it the power segment applies, so 0.5 becomes
    // about 0.214. Working on the magnitude and then restoring the sign mirrors the curve for
    // extended-range channels below 0.
    const double a = std::fabs(c);
    const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, c);
}

// This is the inverse of toLinear with the matching 0.0031308 threshold, so toGamma(toLinear(c))
// gives c back up to rounding.
double toGamma(double l) {
    const double a = std::fabs(l);
    const double c = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(c, l);
}

}  // namespace

// linearScale is 1 in every result. Without extended range the channels are kept and the scale is
// dropped. With it, each channel is scaled in linear light and clamped to 0…1: red 0.5 with scale
// 2 becomes about 0.686.
Color resolve(const Color& c, bool extendedRange) {
    Color out = c;
    out.linearScale = 1;
    if (!extendedRange) return out;
    auto channel = [&](double v) { return std::clamp(toGamma(toLinear(v) * c.linearScale), 0.0, 1.0); };
    out.red = channel(c.red);
    out.green = channel(c.green);
    out.blue = channel(c.blue);
    return out;
}

// A plain colour takes the opacity directly. Any other alternative is copied whole, and only the
// stop colours of its gradient are faded.
ShapeStyle withOpacity(const ShapeStyle& style, double opacity) {
    auto fade = [opacity](Gradient g) {
        for (auto& c : g.colors) c = c.opacity(opacity);
        return g;
    };
    return std::visit(
        [&](const auto& s) -> ShapeStyle {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Color>) {
                return s.opacity(opacity);
            } else {
                T out = s;
                out.gradient = fade(s.gradient);
                return out;
            }
        },
        style);
}

int weightClass(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight: return 100;
        case FontWeight::thin: return 200;
        case FontWeight::light: return 300;
        case FontWeight::regular: return 400;
        case FontWeight::medium: return 500;
        case FontWeight::semibold: return 600;
        case FontWeight::bold: return 700;
        case FontWeight::heavy: return 800;
        case FontWeight::black: return 900;
    }
    // Reached only for a value outside the listed enumerators, which falls back to the regular
    // weight.
    return 400;
}

// translate(about) · rotate(a) · translate(−about); y points down, so positive angles turn
// clockwise on screen.
Transform Transform::rotation(Angle a, Point about) {
    const double c = std::cos(a.radians), s = std::sin(a.radians);
    return {c, s, -s, c, about.x - c * about.x + s * about.y, about.y - s * about.x - c * about.y};
}

// The result maps a point through b first and then through this transform, so an inner rotation
// acts before the enclosing transforms.
Transform Transform::concat(const Transform& b) const {
    return {xx * b.xx + xy * b.yx, yx * b.xx + yy * b.yx, xx * b.xy + xy * b.yy,
            yx * b.xy + yy * b.yy, xx * b.x0 + xy * b.y0 + x0, yx * b.x0 + yy * b.y0 + y0};
}

}  // namespace ui
