/*
 * Checks the backend's gradient helpers and gradient fills. angularPosition maps an angle to a
 * position from 0 to 1 within a sweep, and gradientStops with colorAt give interpolated colours.
 * After those, whole fills of each gradient kind are rasterized and probed at chosen pixels. The
 * angular tests share angularSquare, which fills a 100-pt square, and expectProbes, which turns an
 * angle on a 30-pt circle about the square's centre into a device pixel and compares its colour.
 * The last tests carry the sweep into SVG and PDF output and apply opacity to each style while a
 * shadow is drawn beside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "tests/ui_backend/RasterHelpers.hpp"
#include "ui/backend/Gradients.hpp"

namespace {

using namespace testing_ui;
using ui::Color;
using ui::backend::angularPosition;

const Color red = Color::sRGB(1, 0, 0), green = Color::sRGB(0, 1, 0), blue = Color::sRGB(0, 0, 1);
// angularPosition takes radians, so every degree value in these tests is multiplied by this
// factor.
constexpr double deg = std::numbers::pi / 180;

TEST(Gradient, AngularPositionSweepsClockwiseAndSplitsTheGapHalfway) {
    struct Case {
        double theta, start, end, expected;
    };
    // Each case is traced by hand. For example, 135 in 0..270 is 135/270 = 0.5. 10 in -90..90 is
    // (10 + 90)/180. In the sweep 0..450 only 90..450 counts, so 270 gives (270 - 90)/360 = 0.5.
    // With the empty sweep 90..90 the whole turn is gap: 45 lies nearer the start and gives 0, and
    // 200 lies nearer the end and gives 1.
    const Case cases[] = {
        {0, 0, 360, 0},         {90, 0, 360, 0.25},      {359, 0, 360, 359.0 / 360},
        {0, 0, 270, 0},         {135, 0, 270, 0.5},      {269, 0, 270, 269.0 / 270},
        {300, 0, 270, 1},       {314, 0, 270, 1},        {316, 0, 270, 0},  // gap 270..360 splits at 315
        {-10, 0, 270, 0},       {10, -90, 90, 100.0 / 180}, {170, -90, 90, 1}, {-170, -90, 90, 0},
        {90, 0, 450, 0},        {270, 0, 450, 0.5},      // beyond a turn only the last turn counts
        {45, 90, 90, 0},        {200, 90, 90, 1},        // an empty sweep is all gap
    };
    for (const auto& c : cases)
        EXPECT_NEAR(angularPosition(c.theta * deg, c.start * deg, c.end * deg), c.expected, 1e-9)
            << c.theta << " in " << c.start << ".." << c.end;
}

TEST(Gradient, StopsInterpolateWithoutPremultiplying) {
    // White to clear over two stops; colorAt is probed at t from 0 to 1, and both red and alpha
    // must fall as 1 - t.
    auto stops = ui::backend::gradientStops({Color::white(), Color::clear()}, false);
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0}) {
        auto c = ui::backend::colorAt(stops, t);
        EXPECT_NEAR(c.a, 1 - t, 1e-9);
        EXPECT_NEAR(c.r, 1 - t, 1e-9) << "straight colour fades with alpha towards clear's black";
    }
    // Evenly spaced stops, padded at both ends.
    auto three = ui::backend::gradientStops({red, green, blue}, false);
    // Three stops sit at 0, 0.5 and 1, so at 0.75 blue is half way up; t = 2 and t = -1 lie beyond
    // the stops and take the end colours.
    EXPECT_NEAR(ui::backend::colorAt(three, 0.5).g, 1, 1e-9);
    EXPECT_NEAR(ui::backend::colorAt(three, 0.75).b, 0.5, 1e-9);
    EXPECT_NEAR(ui::backend::colorAt(three, 2).b, 1, 1e-9);
    EXPECT_NEAR(ui::backend::colorAt(three, -1).r, 1, 1e-9);
}

// The gradient runs from unit point (0.5, 0) to (0.5, 1) of the 100-pt frame, so it varies with y
// only and x = 50 is an arbitrary column.
TEST(Gradient, LinearFadeToClearMatchesStraightAlphaInterpolation) {
    // White at the top to clear at the bottom of a 100-pt square.
    auto item = fill(rectPath({{0, 0}, {100, 100}}), ui::LinearGradient{{{Color::white(), Color::clear()}}, {0.5, 0}, {0.5, 1}},
                     {{0, 0}, {100, 100}});
    auto r = ui::rasterize({{100, 100}, {item}}, {.scale = 1}).value();
    for (int y : {10, 30, 50, 70, 90}) {
        // Pixel row y is sampled at its centre, so t = (y + 0.5)/100. At y = 10, t = 0.105 and a =
        // 0.895. Alpha is then about 228 and the stored red is a × a × 255, about 204.
        const double t = (y + 0.5) / 100, a = 1 - t;
        auto p = pixel(r, 50, y);
        EXPECT_NEAR(p.a, a * 255, 2) << y;
        EXPECT_NEAR(p.r, a * a * 255, 2) << y << ": premultiplied value of a straight (1-t) grey";
    }
}

TEST(Gradient, RadialIsCircularInPointsWhateverTheFrame) {
    // The frame is 200 by 50, four times wider than tall, with end radius 20 pt about the centre
    // (100, 25).
    auto item = fill(rectPath({{0, 0}, {200, 50}}), ui::RadialGradient{{{red, blue}}, ui::UnitPoint::center(), 0, 20},
                     {{0, 0}, {200, 50}});
    auto r = ui::rasterize({{200, 50}, {item}}, {.scale = 1}).value();
    EXPECT_GT(pixel(r, 100, 25).r, 240);
    EXPECT_GT(pixel(r, 130, 25).b, 250) << "30 pt right of the centre is past the end radius";
    // A probe 10 pt from the centre, half of the 20-pt radius, gives half red. The vertical probe
    // at the same distance gives the same colour only if the gradient is not stretched to the
    // frame's shape.
    EXPECT_NEAR(pixel(r, 110, 25).r, 255 * 0.5, 8);
    EXPECT_NEAR(pixel(r, 100, 35).r, 255 * 0.5, 8) << "same distance vertically, same colour";
}

// Colours of a 100-pt square filled with an angular gradient, probed on a circle of radius 30.
struct AngularProbe {
    double angle;  // degrees, clockwise from 3 o'clock
    Color expected;
};

// Red, green and blue spread from start to end degrees about the square's centre, with the frame
// equal to the whole 100-pt canvas.
ui::DisplayList angularSquare(double start, double end) {
    return {{100, 100},
            {fill(rectPath({{0, 0}, {100, 100}}),
                  ui::AngularGradient{{{red, green, blue}}, ui::UnitPoint::center(), ui::Angle::degrees(start), ui::Angle::degrees(end)},
                  {{0, 0}, {100, 100}})}};
}

// For the sweep 0..180 the gap 180..360 splits at 270. Probes at 200 and 260 take the end colour
// and probes at 280 and 340 take the start colour. 3 and 177 stay a few degrees off the sweep's
// ends.
const AngularProbe halfSweep[] = {
    {3, red}, {90, green}, {177, blue},   // the sweep 0..180
    {200, blue}, {260, blue},             // the half of the gap next to the end
    {280, red}, {340, red},               // the half next to the start
};

void expectProbes(const ui::Raster& r, double scale, const AngularProbe* probes, std::size_t n, int tolerance) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = probes[i];
        // The point on the circle is scaled to device pixels and floored to the pixel containing
        // it. At angle 90 and scale 2, (50, 80) becomes pixel (100, 160). Only colour is compared,
        // because the fill is opaque.
        const int x = static_cast<int>(std::floor((50 + 30 * std::cos(p.angle * deg)) * scale));
        const int y = static_cast<int>(std::floor((50 + 30 * std::sin(p.angle * deg)) * scale));
        auto got = pixel(r, x, y);
        EXPECT_NEAR(got.r, p.expected.red * 255, tolerance) << p.angle << "°";
        EXPECT_NEAR(got.g, p.expected.green * 255, tolerance) << p.angle << "°";
        EXPECT_NEAR(got.b, p.expected.blue * 255, tolerance) << p.angle << "°";
    }
}

TEST(Gradient, AngularColoursAtStartMiddleEndAndInTheGap) {
    // At scale 2 the canvas is 200 pixels square, matching the scale passed to expectProbes.
    auto r = ui::rasterize(angularSquare(0, 180), {.scale = 2}).value();
    expectProbes(r, 2, halfSweep, std::size(halfSweep), 12);
    // A full turn from 12 o'clock: start red, half way (6 o'clock) green, just before the end blue.
    const AngularProbe full[] = {{-88, red}, {90, green}, {-92, blue}};
    expectProbes(ui::rasterize(angularSquare(-90, 270), {.scale = 2}).value(), 2, full, std::size(full), 12);
}

TEST(Gradient, AngularTurnsWithTheItemTransform) {
    auto list = angularSquare(0, 180);
    // Each expected angle is the halfSweep angle plus 90: 3 becomes 93, 90 becomes 180 and 177
    // becomes 267. The gap probe at 280 becomes 10, still red.
    list.items[0].transform = {0, 1, -1, 0, 100, 0};  // a quarter turn clockwise about the centre
    const AngularProbe turned[] = {{93, red}, {180, green}, {267, blue}, {10, red}};
    expectProbes(ui::rasterize(list, {.scale = 1}).value(), 1, turned, std::size(turned), 12);
}

TEST(Gradient, AngularSurvivesIntoPDFAndSVG) {
    const auto list = angularSquare(0, 180);
    const std::string svg = ui::renderVector(list, ui::ImageFormat::svg, {}).value();
    EXPECT_NE(svg.find("<image"), std::string::npos) << "the sweep is carried as an image";
    const std::string pdf = ui::renderVector(list, ui::ImageFormat::pdf, {}).value();
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    // 144 dpi gives the same 200-pixel grid as scale 2, so the same probes and scale apply; the
    // tolerance is two levels looser than for the direct raster.
    const auto fromPdf = rasterizePDF(pdf, 144);
    ASSERT_TRUE(fromPdf);
    expectProbes(*fromPdf, 2, halfSweep, std::size(halfSweep), 14);
}

}  // namespace

namespace {

TEST(Gradient, OpacityAppliesToEveryKindOfStyle) {
    // Each style at full and half opacity, with a shadow beside it so the item is drawn twice
    // (mask, then item) as shadowed items are.
    const ui::Rect frame{{0, 0}, {40, 40}};
    // Every style is solid red, including the two-stop gradients, so the pixel's alpha and red
    // depend on opacity alone.
    const ui::ShapeStyle styles[] = {
        red,
        ui::LinearGradient{{{red, red}}, {0, 0}, {1, 1}},
        ui::RadialGradient{{{red, red}}, ui::UnitPoint::center(), 0, 10},
        ui::AngularGradient{{{red, red}}, ui::UnitPoint::center(), ui::Angle::degrees(0), ui::Angle::degrees(360)},
    };
    for (const auto& style : styles) {
        for (double opacity : {1.0, 0.5}) {
            auto item = fill(rectPath(frame), style, frame);
            item.opacity = opacity;
            // A shadow offset 40 pt right with radius 1 falls on x 40..80 of the 80-pt canvas.
            // Probe (30, 12) lies inside the item and (60, 20) inside its shadow.
            item.shadows = {{Color::black(), 1, 40, 0}};
            auto r = ui::rasterize({{80, 40}, {item}}, {.scale = 1}).value();
            // style.index() names the failing variant alternative in the message.
            EXPECT_NEAR(pixel(r, 30, 12).a, 255 * opacity, 1) << style.index() << " at " << opacity;
            EXPECT_NEAR(pixel(r, 30, 12).r, 255 * opacity, 1) << style.index() << " at " << opacity;
            EXPECT_NEAR(pixel(r, 60, 20).a, 255 * opacity, 1) << "its shadow";
        }
    }
}

}  // namespace
