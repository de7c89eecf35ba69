/*
 * Turns colours into evenly spaced stops with components clamped to [0, 1], samples those stops by
 * position, and packs the result into premultiplied pixels. It also places a direction within an
 * angular sweep. fillAngular combines these steps: it samples colorAt once into a 1024-entry table
 * and inverts the device transform. For each pixel centre it takes the angle from fastAtan2,
 * places it in the sweep the way angularPosition does, and reads the colour from the table.
 */
#include "ui/backend/Gradients.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui::backend {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr int alphaSubdivisions = 16;
constexpr std::size_t tableSize = 1024;

// NaN and infinities become 0, so a broken colour component cannot reach the pixel bytes.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

ColorStop lerp(const ColorStop& a, const ColorStop& b, double f) {
    return {a.offset + (b.offset - a.offset) * f, a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f,
            a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// atan2 within 1e-5 radians, well inside one step of the 1024-entry colour table, and several
// times cheaper than the library's.
double fastAtan2(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    const double hi = std::max(ax, ay), lo = std::min(ax, ay);
    // Both components zero (the centre itself) gives angle 0, which avoids dividing 0 by 0.
    if (hi == 0) return 0;
    const double z = lo / hi, z2 = z * z;
    double r = z * (0.99997726 + z2 * (-0.33262347 + z2 * (0.19354346 + z2 * (-0.11643287 + z2 * (0.05265332 + z2 * -0.01172120)))));
    // The polynomial only covers the first octant (z ≤ 1); these lines mirror it out to the full
    // circle by swapping axes and then flipping signs.
    if (ay > ax) r = std::numbers::pi / 2 - r;
    if (x < 0) r = std::numbers::pi - r;
    return y < 0 ? -r : r;
}

}  // namespace

std::vector<ColorStop> gradientStops(const std::vector<Color>& colors, bool extendedRange) {
    std::vector<ColorStop> base;
    const std::size_t n = colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        Color c = resolve(colors[i], extendedRange);
        // For three colours the offsets are 0, 0.5 and 1; a single colour sits at 0 and is
        // returned without any extra stops.
        double offset = n == 1 ? 0 : static_cast<double>(i) / static_cast<double>(n - 1);
        base.push_back({offset, clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha)});
    }
    if (base.size() < 2) return base;
    std::vector<ColorStop> out{base.front()};
    for (std::size_t i = 1; i < base.size(); ++i) {
        const ColorStop &a = base[i - 1], &b = base[i];
        // If the first two of three colours differ in alpha, 15 stops at 0.5·k/16 go between them,
        // giving 18 stops in all.
        if (a.a != b.a) {
            for (int k = 1; k < alphaSubdivisions; ++k) out.push_back(lerp(a, b, static_cast<double>(k) / alphaSubdivisions));
        }
        out.push_back(b);
    }
    return out;
}

ColorStop colorAt(const std::vector<ColorStop>& stops, double t) {
    if (stops.empty()) return {t, 0, 0, 0, 0};
    t = std::isfinite(t) ? t : 0;
    if (t <= stops.front().offset) return stops.front();
    if (t >= stops.back().offset) return stops.back();
    // t lies strictly between the end offsets here, so hi is neither the first stop nor past the
    // last. Equal offsets give a zero span, and then lo is returned.
    auto hi = std::ranges::upper_bound(stops, t, {}, &ColorStop::offset);
    auto lo = hi - 1;
    const double span = hi->offset - lo->offset;
    return lerp(*lo, *hi, span > 0 ? (t - lo->offset) / span : 0);
}

std::uint32_t premultipliedARGB(const ColorStop& c) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(c.a) << 24 | byte(c.r * c.a) << 16 | byte(c.g * c.a) << 8 | byte(c.b * c.a);
}

double angularPosition(double theta, double start, double end) {
    double span = end - start;
    if (!std::isfinite(span) || !std::isfinite(theta)) return 0;
    // A sweep of one turn or more keeps only the turn that ends at `end`.
    if (span >= twoPi) {
        start = end - twoPi;
        span = twoPi;
    }
    span = std::max(span, 0.0);
    double u = std::fmod(theta - start, twoPi);
    if (u < 0) u += twoPi;
    if (u < span) return u / span;
    // For span = π, u = 1.2π falls before the gap's middle at 1.5π and gives 1, while u = 1.8π
    // gives 0.
    return u < span + (twoPi - span) / 2 ? 1.0 : 0.0;
}

void fillAngular(std::uint32_t* pixels, int rowPixels, const std::vector<ColorStop>& stops, Point center, double start,
                 double end, const Transform& toDevice, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const double det = toDevice.xx * toDevice.yy - toDevice.xy * toDevice.yx;
    // A singular or non-finite transform has no inverse, so the area is filled with transparent
    // zeros instead.
    if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) {
        for (int row = 0; row < height; ++row)
            std::fill_n(pixels + static_cast<std::ptrdiff_t>(row) * rowPixels, width, 0u);
        return;
    }
    // Inverse of the device transform, to find each pixel centre in the gradient's space.
    const double ixx = toDevice.yy / det, ixy = -toDevice.xy / det, iyx = -toDevice.yx / det, iyy = toDevice.xx / det;
    std::array<std::uint32_t, tableSize> table;
    for (std::size_t i = 0; i < tableSize; ++i)
        table[i] = premultipliedARGB(colorAt(stops, static_cast<double>(i) / (tableSize - 1)));
    // The sweep normalised once, so the per-pixel work is a subtraction and a compare.
    double span = end - start;
    // Non-finite input gives an empty sweep, in which every direction maps to 1 or 0. start is
    // reduced to [0, 2π) here once so the loop needs no fmod.
    if (!std::isfinite(span) || !std::isfinite(start)) span = 0, start = 0;
    if (span >= twoPi) start = end - twoPi, span = twoPi;
    span = std::max(span, 0.0);
    double s0 = std::fmod(start, twoPi);
    if (s0 < 0) s0 += twoPi;
    const double gapMiddle = span + (twoPi - span) / 2;
    for (int row = 0; row < height; ++row) {
        std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(row) * rowPixels;
        const double dy = y + row + 0.5 - toDevice.y0;
        for (int col = 0; col < width; ++col) {
            const double dx = x + col + 0.5 - toDevice.x0;
            const double qx = ixx * dx + ixy * dy, qy = iyx * dx + iyy * dy;
            double u = fastAtan2(qy - center.y, qx - center.x) - s0;  // in (-3π, π]
            if (u < 0) u += twoPi;
            if (u < 0) u += twoPi;
            const double t = u < span ? u / span : u < gapMiddle ? 1.0 : 0.0;
            // t is in [0, 1], so adding 0.5 rounds the index to the nearest of entries 0 through
            // 1023.
            out[col] = table[static_cast<std::size_t>(t * (tableSize - 1) + 0.5)];
        }
    }
}

}  // namespace ui::backend
