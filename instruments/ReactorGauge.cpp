/*
 * Turns the gauge's four fields into cleaned inputs and readout strings, then draws them as a
 * centred stack of concentric rings under a text readout. dialDiameter and scale set every size.
 * spin turns both moving rings, and arc, levelColor and percent all come from value. body reads
 * each of these once before building the views, and the ZStack draws its children in order, so the
 * readout sits on top of every ring.
 */
#include "instruments/ReactorGauge.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/Format.hpp"
#include "foundation/Numeric.hpp"
#include "hud/HUD.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

// The isfinite test is what rejects +infinity, which would pass diameter > 0 on its own; NaN and
// negatives fail either test.
double ReactorGauge::dialDiameter() const { return std::isfinite(diameter) && diameter > 0 ? diameter : 0; }

// At diameter 132 the scale is 1 and every scaled length is drawn at its written size; at 66 the
// scale is 0.5, so the 10 * s track stroke becomes 5 points.
double ReactorGauge::scale() const { return dialDiameter() / 132; }

// fmod keeps the sign of phase: 725 gives 5 and −725 gives −5. body multiplies the result by 6 for
// the dashed ring and by −4 for the sweep, so the two turn in opposite directions.
double ReactorGauge::spin() const { return std::isfinite(phase) ? std::fmod(phase, 360) : 0; }

// The dial spans three quarters of the circle, so value 0.5 trims at 0.375. value > 0 is false for
// NaN and negatives, which leaves no arc, and min caps loads above 1 at the full 0.75.
double ReactorGauge::arc() const { return value > 0 ? 0.75 * std::min(value, 1.0) : 0; }

// value 0.85 gives amber. NaN fails both comparisons and gives cyan.
ui::Color ReactorGauge::levelColor() const {
    if (value >= 0.9) return HUD::red;
    if (value >= 0.7) return HUD::amber;
    return HUD::cyan;
}

// std::round rounds halves away from zero: 0.125 × 100 = 12.5 reads 13, and −0.125 reads −13.
// truncatedInt64 decides whether the rounded value fits; when it is empty, the readout shows "--".
std::optional<std::int64_t> ReactorGauge::percent() const {
    return foundation::truncatedInt64(std::round(value * 100));  // halves away from zero
}

std::string ReactorGauge::percentText() const {
    const auto p = percent();
    return p ? std::to_string(*p) : "--";
}

// The same four-step scale as ThermalCells::temperatureColor, so 0 (no reading) shows green.
ui::Color ReactorGauge::temperatureColor() const {
    if (temp >= 90) return HUD::red;
    if (temp >= 75) return HUD::amber;
    if (temp >= 55) return HUD::cyan;
    return HUD::green;
}

std::string ReactorGauge::temperatureText() const {
    // The negated test treats 0, negatives and NaN alike as no reading. Otherwise one decimal is
    // kept: 47.26 shows "47.3°C".
    if (!(temp > 0)) return "--.-\u00B0C";
    return foundation::format("%.1f\u00B0C", temp);
}

ui::View ReactorGauge::body() const {
    const double d = dialDiameter();
    const double s = scale();
    const double spin = this->spin();
    const ui::Color level = levelColor();
    const auto pct = percent();
    const auto mono = FontDesign::monospaced;

    // The square 1.33 × d frame is wider than the largest ring frame, the 1.3 × d violet sweep, so
    // the moving rings stay inside the space the gauge claims.
    return ui::ZStack(ui::Alignment::center(), {
        // Dashed outer ring: 1.2-point dashes at every size.
        ui::Circle()
            .stroke(ui::boost(HUD::cyan, 1.4142135f).opacity(0.45),
                    ui::StrokeStyle{.lineWidth = 6 * s, .lineCap = ui::LineCap::butt, .dash = {1.2, 5.5 * s}})
            .frame({.width = 1.2 * d, .height = 1.2 * d})
            .rotationEffect(ui::Angle::degrees(spin * 6)),
        // Violet sweep.
        ui::Circle()
            .trim(0, 0.18)
            .stroke(ui::boost(HUD::violet, 2.2973969f),
                    ui::StrokeStyle{.lineWidth = 1.5, .lineCap = ui::LineCap::round})
            .frame({.width = 1.3 * d, .height = 1.3 * d})
            .rotationEffect(ui::Angle::degrees(spin * -4)),
        // Dial track, from the lower left clockwise to the lower right.
        ui::Circle()
            .trim(0, 0.75)
            .stroke(HUD::cyan.opacity(0.12), ui::StrokeStyle{.lineWidth = 10 * s, .lineCap = ui::LineCap::butt})
            .rotationEffect(ui::Angle::degrees(135))
            .frame({.width = d, .height = d}),
        // Value arc; the gradient turns with the circle, so it starts cyan at the lower left.
        ui::Circle()
            .trim(0, arc())
            .stroke(ui::AngularGradient{.gradient = {{ui::boost(HUD::cyan, 2.0f), ui::boost(level, 2.828427f)}},
                                        .center = ui::UnitPoint::center(),
                                        .startAngle = ui::Angle::degrees(0),
                                        .endAngle = ui::Angle::degrees(270)},
                    ui::StrokeStyle{.lineWidth = 10 * s, .lineCap = ui::LineCap::butt})
            .rotationEffect(ui::Angle::degrees(135))
            .frame({.width = d, .height = d})
            .shadow(ui::boost(level, 2.0f), 7 * s, 0, 0),
        // Inner hairline.
        ui::Circle().stroke(HUD::cyan.opacity(0.2), 1).frame({.width = 0.79 * d, .height = 0.79 * d}),
        // Readout.
        ui::VStack(ui::HorizontalAlignment::center, 0, {
            ui::Text("CPU")
                .font(Font::system(9 * s, FontWeight::bold, mono))
                .tracking(3 * s)
                .foregroundStyle(HUD::dim),
            ui::HStack(ui::VerticalAlignment::firstTextBaseline, 1, {
                (pct ? ui::Text(ui::LocalizedStringKey("%lld", {*pct})) : ui::TextVerbatim(percentText()))
                    .font(Font::system(34 * s, FontWeight::heavy, mono))
                    .monospacedDigit(),
                ui::Text("%").font(Font::system(12 * s, FontWeight::bold, mono)),
            })
                .foregroundStyle(ui::boost(HUD::text, 1.7411011f))
                .shadow(ui::boost(HUD::cyan, 1.7411011f), 8 * s, 0, 0),
            ui::TextVerbatim(temperatureText())
                .font(Font::system(11 * s, FontWeight::semibold, mono))
                .foregroundStyle(ui::boost(temperatureColor(), 1.7411011f)),
        }),
    })
        .frame({.width = 1.33 * d, .height = 1.33 * d});
}

}  // namespace orvax
