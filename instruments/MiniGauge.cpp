/*
 * Draws one ring gauge. ringDiameter sanitises the size, fill clamps the value for the arc, and
 * percent rounds value × 100 into an int64 or nothing. That result chooses between a localised
 * number and "--" inside the ring. The label and detail sit to the right at fixed sizes.
 */
#include "instruments/MiniGauge.hpp"

#include <algorithm>
#include <cmath>

#include "hud/HUD.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

namespace {

// A double rounded half away from zero as a signed 64-bit integer, or nothing when the result
// has no such value (NaN, infinities, |x| from 2^63 on).
std::optional<std::int64_t> roundedInt64(double x) {
    const double r = std::round(x);
    // Negated so that NaN fails the test too. The upper bound is exclusive because 2^63 exceeds
    // INT64_MAX, while -2^63 itself fits.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

}  // namespace

// NaN fails isfinite, so it also gives 0.
double MiniGauge::ringDiameter() const { return std::isfinite(diameter) && diameter > 0 ? diameter : 0; }

// The comparison is false for NaN, so NaN fills nothing; 1.7 fills the whole ring.
double MiniGauge::fill() const { return value > 0 ? std::min(value, 1.0) : 0; }

// Not clamped: 1.234 gives 123; 0.005 gives 0.5, which rounds away from zero to 1.
std::optional<std::int64_t> MiniGauge::percent() const { return roundedInt64(value * 100); }

std::string MiniGauge::percentText() const {
    const auto p = percent();
    return p ? std::to_string(*p) : "--";
}

ui::View MiniGauge::body() const {
    // The percent text scales with the ring: a 40-point ring gives 10.8-point digits.
    const double d = ringDiameter();
    const auto pct = percent();
    const auto mono = FontDesign::monospaced;
    // A valid percent goes through a "%lld" localised key so its digits follow the locale;
    // percentText is reached only for the "--" case.
    return ui::HStack(ui::VerticalAlignment::center, 8, {
        ui::ZStack(ui::Alignment::center(), {
            // Track.
            ui::Circle().stroke(color.opacity(0.15), ui::StrokeStyle{.lineWidth = 4, .lineCap = ui::LineCap::butt}),
            // Arc, from 12 o'clock clockwise.
            ui::Circle()
                .trim(0, fill())
                .stroke(ui::boost(color, 2.0f), ui::StrokeStyle{.lineWidth = 4, .lineCap = ui::LineCap::round})
                .rotationEffect(ui::Angle::degrees(-90))
                .shadow(ui::boost(color, 1.7411011f), 4, 0, 0),  // 2^0.8
            (pct ? ui::Text(ui::LocalizedStringKey("%lld", {*pct})) : ui::TextVerbatim(percentText()))
                .font(Font::system(d * 0.27, FontWeight::bold, mono))
                .foregroundStyle(HUD::text)
                .monospacedDigit(),
        })
            .frame({.width = d, .height = d}),
        ui::VStack(ui::HorizontalAlignment::leading, 1, {
            ui::TextVerbatim(label)
                .font(Font::system(9.5, FontWeight::heavy, mono))
                .tracking(1.8)
                .foregroundStyle(ui::boost(color, 1.7411011f)),
            ui::TextVerbatim(detail)
                .font(Font::system(8, FontWeight::medium, mono))
                .foregroundStyle(HUD::dim)
                .lineLimit(1),
        }),
        ui::Spacer(0),
    });
}

}  // namespace orvax
