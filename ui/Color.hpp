#pragma once
// An sRGB colour with opacity, and the extended-range brightness rule.
namespace ui {

// Gamma-encoded sRGB components (extended values allowed) and an opacity.
// `linearScale` is a deferred brightness factor: the renderer multiplies the
// linear-light components by it only when extended range is on (see boost).
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;
    double linearScale = 1;

    static constexpr Color sRGB(double r, double g, double b, double opacity = 1) { return {r, g, b, opacity, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1, 1}; }

    // Multiplies the opacity, as SwiftUI's Color.opacity does.
    constexpr Color opacity(double o) const { Color c = *this; c.alpha *= o; return c; }

    friend bool operator==(const Color&, const Color&) = default;
};

// boost(c, k): brightens c by the linear-light factor k when rendering with extended range,
// and leaves it unchanged otherwise. The decision is taken at render time.
constexpr Color boost(Color c, double k) { c.linearScale *= k; return c; }

// The colour as drawn: with extended range, linear components scaled by linearScale and
// clipped to the output's [0, 1]; without, the components unchanged.
Color resolve(const Color& c, bool extendedRange);

}  // namespace ui
