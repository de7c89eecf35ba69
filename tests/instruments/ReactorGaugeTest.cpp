/*
 * Tests for the circular CPU gauge. Its pure helpers are checked directly on edge-case inputs: the
 * percent text, the level colour, the arc fraction, the temperature text and colour, and the spin.
 * A local draw helper lays the gauge out in a square and collects its stroke items, so later tests
 * can check the five rings, the readout text and the requested size. The final tests check that
 * zero or non-finite load draws no arc and that absurd inputs still produce finite transforms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "hud/HUD.hpp"
#include "instruments/ReactorGauge.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

using std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Wraps == as a predicate so EXPECT_PRED2 prints both colours when they differ.
bool sameColor(const ui::Color& a, const ui::Color& b) { return a == b; }

TEST(ReactorGauge, LevelArcAndPercent) {
    struct Case {
        double value;
        const char* percent;
        ui::Color level;
        double arc;
    };
    // arc() is 0.75 × the value clamped to [0, 1], a three-quarter dial, so 0.5 gives 0.375. The
    // level colour is cyan below 0.7, amber below 0.9 and red from 0.9; NaN and negative values
    // stay cyan. The percent text rounds half away from zero and shows "--" once value × 100 is
    // outside the signed 64-bit range. At exactly −2^63 the value is still in range.
    const Case cases[] = {
        {0, "0", HUD::cyan, 0},
        {0.125, "13", HUD::cyan, 0.09375},  // 12.5 rounds away from zero
        {0.5, "50", HUD::cyan, 0.375},
        {0.69, "69", HUD::cyan, 0.75 * 0.69},
        {0.7, "70", HUD::amber, 0.75 * 0.7},
        {0.89, "89", HUD::amber, 0.75 * 0.89},
        {0.9, "90", HUD::red, 0.75 * 0.9},
        {1, "100", HUD::red, 0.75},
        {1.2, "120", HUD::red, 0.75},
        {-0.1, "-10", HUD::cyan, 0},
        {-0.125, "-13", HUD::cyan, 0},
        {0.285, "28", HUD::cyan, 0.75 * 0.285},  // 28.499999999999996 in doubles
        {9.2e16, "9200000000000000000", HUD::red, 0.75},
        {9.3e16, "--", HUD::red, 0.75},                              // beyond 2^63
        {-9.2233720368547758e16, "-9223372036854775808", HUD::cyan, 0},  // -2^63 fits
        {-9.3e16, "--", HUD::cyan, 0},
        {1e300, "--", HUD::red, 0.75},
        {inf, "--", HUD::red, 0.75},
        {-inf, "--", HUD::cyan, 0},
        {nan, "--", HUD::cyan, 0},
    };
    for (const auto& c : cases) {
        const ReactorGauge g{.value = c.value, .temp = 50, .phase = 0, .diameter = 100};
        EXPECT_EQ(g.percentText(), c.percent) << c.value;
        EXPECT_PRED2(sameColor, g.levelColor(), c.level) << c.value;
        EXPECT_EQ(g.arc(), c.arc) << c.value;
    }
}

TEST(ReactorGauge, TemperatureTextAndColour) {
    struct Case {
        double temp;
        const char* text;
        ui::Color color;
    };
    // Zero, negative or NaN temperatures print the placeholder but colour green. The thresholds
    // are green below 55, cyan below 75, amber below 90 and red from 90. They are judged before
    // rounding, so 54.96 prints "55.0" yet stays green.
    const Case cases[] = {
        {0, "--.-\u00b0C", HUD::green},       {-5, "--.-\u00b0C", HUD::green},
        {nan, "--.-\u00b0C", HUD::green},     {-inf, "--.-\u00b0C", HUD::green},
        {0.04, "0.0\u00b0C", HUD::green},     {54.96, "55.0\u00b0C", HUD::green},  // colour from the unrounded value
        {55, "55.0\u00b0C", HUD::cyan},       {74.99, "75.0\u00b0C", HUD::cyan},
        {75, "75.0\u00b0C", HUD::amber},      {89.95, "90.0\u00b0C", HUD::amber},
        {90, "90.0\u00b0C", HUD::red},        {120.25, "120.2\u00b0C", HUD::red},  // printf's round-half-even on the exact binary value
        {inf, "inf\u00b0C", HUD::red},
    };
    for (const auto& c : cases) {
        const ReactorGauge g{.value = 0.5, .temp = c.temp, .phase = 0, .diameter = 100};
        EXPECT_EQ(g.temperatureText(), c.text) << c.temp;
        EXPECT_PRED2(sameColor, g.temperatureColor(), c.color) << c.temp;
    }
    // Large finite temperatures are printed in full, not clamped: "°C" is two UTF-8 code points
    // but three bytes.
    EXPECT_EQ((ReactorGauge{.temp = 1e300}.temperatureText().size()), 303u + 3);  // 301 digits and ".0", then "°C"
}

TEST(ReactorGauge, SpinIsTheTruncatingRemainder) {
    struct Case {
        double phase, spin;
    };
    // spin() is fmod(phase, 360), which keeps the phase's sign; non-finite phases give 0. For
    // example, 1 700 000 000 − 4 722 222 × 360 = 80.
    const Case cases[] = {
        {0, 0}, {370, 10}, {-30, -30}, {-370, -10}, {720, 0}, {1'700'000'000, 80}, {1'700'000'000.25, 80.25},
        {nan, 0}, {inf, 0}, {-inf, 0},
    };
    for (const auto& c : cases) EXPECT_EQ((ReactorGauge{.phase = c.phase}.spin()), c.spin) << c.phase;
}

// The drawn items in order: five rings (the value arc only when there is one), then the readout.
struct GaugeDrawing {
    ui::LayoutResult r;
    std::vector<const ui::DisplayItem*> strokes;
};

// The default 200 × 200 square puts the gauge's centre at (100, 100), which the ring tests rely
// on.
GaugeDrawing draw(const ReactorGauge& g, double side = 200) {
    GaugeDrawing d{ui::layout(g, {side, side}, fixedPitch()), {}};
    d.strokes = itemsOf<ui::StrokeItem>(d.r.displayList);
    return d;
}

const ui::StrokeItem& stroke(const ui::DisplayItem* item) { return std::get<ui::StrokeItem>(item->content); }

// Only the rotation entries are compared; the translation part of the transform is not checked
// here.
void expectRotation(const ui::Transform& t, double degrees, const char* ring) {
    const double a = degrees * pi / 180;
    EXPECT_NEAR(t.xx, std::cos(a), 1e-12) << ring;
    EXPECT_NEAR(t.yx, std::sin(a), 1e-12) << ring;
}

// The gauge reports a square of 1.33 × diameter whatever size is proposed. A zero, negative or
// non-finite diameter gives an empty square.
TEST(ReactorGauge, ClaimsASquareOf133TimesTheDiameter) {
    struct Case {
        double diameter, side;
    };
    // For example, 132 × 1.33 = 175.56 and 74 × 1.33 = 98.42.
    const Case cases[] = {{132, 175.56}, {74, 98.42}, {100, 133}, {0, 0}, {-5, 0}, {nan, 0}, {inf, 0}};
    for (const auto& c : cases) {
        for (ui::ProposedSize proposal : {ui::ProposedSize{}, ui::ProposedSize{500.0, 300.0}, ui::ProposedSize{10.0, 10.0}}) {
            const auto size = ui::sizeThatFits(ReactorGauge{.value = 0.5, .diameter = c.diameter}, proposal, fixedPitch());
            EXPECT_NEAR(size.width, c.side, 1e-9) << c.diameter;
            EXPECT_NEAR(size.height, c.side, 1e-9) << c.diameter;
        }
    }
}

TEST(ReactorGauge, FiveRingsInOrderAtScaleOne) {
    // A phase of 370 gives a spin of 10, so the rotations below are 10 × 6 = 60° and 10 × −4 =
    // −40°. A value of 0.75 fills three quarters of the dial.
    const ReactorGauge g{.value = 0.75, .temp = 80, .phase = 370, .diameter = 132};
    const auto d = draw(g);
    ASSERT_EQ(d.strokes.size(), 5u);
    const ui::Point centre{100, 100};

    // 1. Dashed outer ring, 1.2 x diameter, turned by spin x 6.
    const auto& ring1 = stroke(d.strokes[0]);
    EXPECT_EQ(*colorOf(ring1.style), ui::boost(HUD::cyan, 1.4142135f).opacity(0.45));
    EXPECT_EQ(ring1.stroke.lineWidth, 6);
    EXPECT_EQ(ring1.stroke.lineCap, ui::LineCap::butt);
    EXPECT_EQ(ring1.stroke.dash, (std::vector<double>{1.2, 5.5}));
    EXPECT_NEAR(ring1.path.boundingBox().width(), 1.2 * 132, 0.5);
    expectRotation(d.strokes[0]->transform, 60, "ring 1");

    // 2. Violet sweep, 18 % of a 1.3 x diameter circle, turned by spin x -4.
    const auto& ring2 = stroke(d.strokes[1]);
    EXPECT_EQ(*colorOf(ring2.style), ui::boost(HUD::violet, 2.2973969f));
    EXPECT_EQ(ring2.stroke.lineWidth, 1.5);
    EXPECT_EQ(ring2.stroke.lineCap, ui::LineCap::round);
    EXPECT_TRUE(ring2.stroke.dash.empty());
    EXPECT_NEAR(ring2.path.length(), 0.18 * pi * 1.3 * 132, 0.5);
    expectRotation(d.strokes[1]->transform, -40, "ring 2");

    // 3. Dial track and 4. value arc: both start at the lower left (135 degrees).
    const auto& ring3 = stroke(d.strokes[2]);
    EXPECT_EQ(*colorOf(ring3.style), HUD::cyan.opacity(0.12));
    EXPECT_EQ(ring3.stroke.lineWidth, 10);
    EXPECT_EQ(ring3.stroke.lineCap, ui::LineCap::butt);
    // The track covers 0.75 of the circumference π × d.
    EXPECT_NEAR(ring3.path.length(), 0.75 * pi * 132, 0.5);
    const auto& ring4 = stroke(d.strokes[3]);
    const auto* gradient = std::get_if<ui::AngularGradient>(&ring4.style);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->gradient.colors, (std::vector<ui::Color>{ui::boost(HUD::cyan, 2.0f), ui::boost(HUD::amber, 2.828427f)}));
    EXPECT_EQ(gradient->startAngle.degreesValue(), 0);
    // 270° is the 0.75 dial span expressed as a full gradient sweep.
    EXPECT_EQ(gradient->endAngle.degreesValue(), 270);
    EXPECT_EQ(ring4.stroke.lineWidth, 10);
    EXPECT_NEAR(ring4.path.length(), 0.75 * 0.75 * pi * 132, 0.5);
    ASSERT_EQ(d.strokes[3]->shadows.size(), 1u);
    EXPECT_EQ(d.strokes[3]->shadows[0].color, ui::boost(HUD::amber, 2.0f));
    EXPECT_EQ(d.strokes[3]->shadows[0].radius, 7);
    for (const auto* ring : {d.strokes[2], d.strokes[3]}) {
        expectRotation(ring->transform, 135, "dial");
        // The first point of each path, once transformed, lies on radius 132 / 2 = 66 at 135°.
        // With y pointing down, that is (−66√½, +66√½) from the centre, which is the lower left.
        const ui::Point start = ring->transform.apply(stroke(ring).path.elements().front().p[0]);
        EXPECT_NEAR(start.x, centre.x - 66 * std::sqrt(0.5), 1e-9);
        EXPECT_NEAR(start.y, centre.y + 66 * std::sqrt(0.5), 1e-9);
    }

    // 5. Inner hairline.
    const auto& ring5 = stroke(d.strokes[4]);
    EXPECT_EQ(*colorOf(ring5.style), HUD::cyan.opacity(0.2));
    EXPECT_EQ(ring5.stroke.lineWidth, 1);
    EXPECT_NEAR(ring5.path.boundingBox().width(), 0.79 * 132, 0.5);

    // Rings come before the readout.
    EXPECT_EQ(&d.r.displayList.items[4], d.strokes[4]);
}

TEST(ReactorGauge, ReadoutTextsStylesAndColours) {
    struct Case {
        double value, temp, diameter;
        const char* percent;
        const char* tempText;
        ui::Color tempColor;
    };
    const Case cases[] = {
        {0.42, 61.04, 132, "42", "61.0\u00b0C", HUD::cyan},
        {1.2, 0, 66, "120", "--.-\u00b0C", HUD::green},
        {nan, 95, 100, "--", "95.0\u00b0C", HUD::red},
    };
    for (const auto& c : cases) {
        const auto d = draw(ReactorGauge{.value = c.value, .temp = c.temp, .phase = 0, .diameter = c.diameter});
        // Text sizes, tracking and glow radii are scaled by diameter / 132, so 66 halves them.
        const double s = c.diameter / 132;
        EXPECT_EQ(texts(d.r.tree), (std::vector<std::string>{"CPU", c.percent, "%", c.tempText}));
        const auto mono = ui::FontDesign::monospaced;

        const auto* cpu = textItem(d.r.displayList, "CPU");
        EXPECT_EQ(cpu->style.font, ui::Font::system(9 * s, ui::FontWeight::bold, mono));
        EXPECT_EQ(cpu->style.tracking, 3 * s);
        EXPECT_EQ(*colorOf(cpu->fill), HUD::dim);

        for (const char* t : {c.percent, "%"}) {
            const auto* item = textDisplayItem(d.r.displayList, t);
            const auto& text = std::get<ui::TextItem>(item->content);
            EXPECT_EQ(*colorOf(text.fill), ui::boost(HUD::text, 1.7411011f)) << t;
            ASSERT_EQ(item->shadows.size(), 1u);
            EXPECT_EQ(item->shadows[0].color, ui::boost(HUD::cyan, 1.7411011f));
            EXPECT_EQ(item->shadows[0].radius, 8 * s);
        }
        const auto* percent = textItem(d.r.displayList, c.percent);
        EXPECT_EQ(percent->style.font, ui::Font::system(34 * s, ui::FontWeight::heavy, mono));
        EXPECT_TRUE(percent->style.monospacedDigit);
        EXPECT_EQ(textItem(d.r.displayList, "%")->style.font, ui::Font::system(12 * s, ui::FontWeight::bold, mono));

        const auto* temp = textItem(d.r.displayList, c.tempText);
        EXPECT_EQ(temp->style.font, ui::Font::system(11 * s, ui::FontWeight::semibold, mono));
        EXPECT_EQ(*colorOf(temp->fill), ui::boost(c.tempColor, 1.7411011f));

        // The number and the sign share a baseline, one point apart.
        const auto* number = firstWithText(d.r.tree, c.percent);
        const auto* sign = firstWithText(d.r.tree, "%");
        // The percent sign sits one point after the number. The check at the next step compares
        // top plus ascent × font size for both texts, so the two baselines meet even though the
        // sizes differ (34 against 12 before scaling).
        EXPECT_DOUBLE_EQ(sign->frame.minX(), number->frame.maxX() + 1);
        EXPECT_NEAR(number->frame.minY() + ui::fontAscent * 34 * s, sign->frame.minY() + ui::fontAscent * 12 * s, 0.5);
    }
}

// A value of zero, below zero or NaN gives an empty gradient path. The readout text still matches
// percentText(), including "--" for NaN.
TEST(ReactorGauge, NoArcWithoutLoad) {
    for (double value : {0.0, -0.1, nan, -inf}) {
        const auto d = draw(ReactorGauge{.value = value, .temp = 50, .phase = 0, .diameter = 100});
        for (const auto* item : d.strokes)
            if (std::holds_alternative<ui::AngularGradient>(stroke(item).style)) {
                EXPECT_TRUE(stroke(item).path.isEmpty()) << value;
            }
        EXPECT_EQ(texts(d.r.tree)[1], (ReactorGauge{.value = value}.percentText()));
    }
}

TEST(ReactorGauge, AbsurdInputsStillLayOut) {
    const double values[] = {nan, inf, -inf, 1e308, -1e308, 0};
    for (double v : values) {
        // Passing the same extreme value in every field stresses size, text and rotation at once.
        // The display list must still hold four texts and finite transforms.
        const auto d = draw(ReactorGauge{.value = v, .temp = v, .phase = v, .diameter = v});
        EXPECT_EQ(texts(d.r.tree).size(), 4u) << v;
        for (const auto& item : d.r.displayList.items) {
            EXPECT_TRUE(std::isfinite(item.transform.xx) && std::isfinite(item.transform.x0)) << v;
        }
    }
}

}  // namespace
}  // namespace orvax
