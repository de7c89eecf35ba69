// Paths, transforms and colour resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/Color.hpp"
#include "ui/DisplayList.hpp"
#include "ui/Font.hpp"
#include "ui/Path.hpp"
#include "ui/Style.hpp"
#include "ui/View.hpp"

using namespace ui;

namespace {

// Assumes a non-empty path.
Point firstPoint(const Path& p) { return p.elements().front().p[0]; }

// A cubic ends at its third point; for any other op the first point is used.
Point lastPoint(const Path& p) {
    const auto& e = p.elements().back();
    return e.op == Path::Op::cubic ? e.p[2] : e.p[0];
}

void expectNear(Point a, Point b, double tol = 1e-3) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

void expectNear(Rect a, Rect b, double tol = 1e-3) {
    expectNear(a.origin, b.origin, tol);
    EXPECT_NEAR(a.width(), b.width(), tol);
    EXPECT_NEAR(a.height(), b.height(), tol);
}

}  // namespace

// Fractions measure the perimeter from the rightmost point, clockwise on screen with y down, so
// 0.25 reaches the bottom (50, 100). For 0.125..0.375 the arc runs from about (85.36, 85.36) to
// (14.64, 85.36), passing the bottom, so its bounds are 70.71 wide and 14.64 tall.
TEST(Path, CircleTrimRunsClockwiseFromThreeOClock) {
    const Rect box{{0, 0}, {100, 100}};
    struct Row {
        double from, to;
        Point start, end;
        Rect bounds;
    };
    const std::vector<Row> rows = {
        {0, 0.25, {100, 50}, {50, 100}, {{50, 50}, {50, 50}}},     // lower-right quarter
        {0.25, 0.5, {50, 100}, {0, 50}, {{0, 50}, {50, 50}}},      // lower-left
        {0.5, 1, {0, 50}, {100, 50}, {{0, 0}, {100, 50}}},         // upper half
        {0.125, 0.375, {50 + 50 * std::cos(std::numbers::pi / 4), 50 + 50 * std::sin(std::numbers::pi / 4)},
         {50 - 50 * std::cos(std::numbers::pi / 4), 50 + 50 * std::sin(std::numbers::pi / 4)},
         {{50 - 50 * std::cos(std::numbers::pi / 4), 50 + 50 * std::sin(std::numbers::pi / 4)},
          {100 * std::cos(std::numbers::pi / 4), 50 - 50 * std::sin(std::numbers::pi / 4)}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
        const Path p = Circle().trim(r.from, r.to).path(box);
        ASSERT_FALSE(p.isEmpty());
        expectNear(firstPoint(p), r.start, 0.05);
        expectNear(lastPoint(p), r.end, 0.05);
        expectNear(p.boundingBox(), r.bounds, 0.05);
    }
    // Circle in a wide rect: inscribed in the centred square.
    expectNear(Circle().path({{0, 0}, {100, 60}}).boundingBox(), {{20, 0}, {60, 60}}, 0.01);
    // The full circle is untouched and closed.
    const Path full = Circle().path(box);
    EXPECT_EQ(full.elements().back().op, Path::Op::close);
    // A 100-wide box gives diameter 100, so the perimeter is 100π.
    EXPECT_NEAR(full.length(), std::numbers::pi * 100, 0.05);
}

TEST(Path, EmptyTrims) {
    const Path circle = Circle().path({{0, 0}, {10, 10}});
    // Equal or reversed ends, a NaN end and an empty path all give an empty result, while ends
    // outside 0..1 are clamped.
    EXPECT_TRUE(circle.trimmed(0, 0).isEmpty());
    EXPECT_TRUE(circle.trimmed(0.5, 0.5).isEmpty());
    EXPECT_TRUE(circle.trimmed(0.7, 0.2).isEmpty());
    EXPECT_TRUE(circle.trimmed(std::nan(""), 1).isEmpty());
    EXPECT_TRUE(Path().trimmed(0, 0.5).isEmpty());
    EXPECT_FALSE(circle.trimmed(-3, 7).isEmpty());  // clamped to the whole path
}

TEST(Path, RectangleTrimFollowsThePerimeter) {
    // 10 x 20 from the top-left, clockwise: top 0..10, right 10..30, bottom 30..40, left 40..60.
    Path rect;
    rect.addRect({{0, 0}, {10, 20}});
    EXPECT_DOUBLE_EQ(rect.length(), 60);
    struct Row {
        double from, to;
        Point start, end;
    };
    // Fractions scale by the 60 perimeter: 0.25..0.75 is 15..45, from 5 down the right edge at
    // (10, 5) to 5 up the left edge at (0, 15); 0.9..1 is 54..60, ending back at the start.
    const std::vector<Row> rows = {
        {0, 0.5, {0, 0}, {10, 20}},
        {0.25, 0.75, {10, 5}, {0, 15}},
        {0.9, 1, {0, 6}, {0, 0}},
    };
    for (const auto& r : rows) {
        const Path p = rect.trimmed(r.from, r.to);
        expectNear(firstPoint(p), r.start);
        expectNear(lastPoint(p), r.end);
        EXPECT_NEAR(p.length(), (r.to - r.from) * 60, 1e-9);
    }
}

TEST(Path, TrimAcrossSubpaths) {
    Path p;
    p.addLines({{0, 0}, {10, 0}});
    p.addLines({{0, 5}, {10, 5}});
    // The total length is 20, so 0.25..0.75 covers 5..15: the second half of the first line and
    // the first half of the second.
    const Path t = p.trimmed(0.25, 0.75);
    ASSERT_EQ(t.elements().size(), 4u);  // two pieces, each a move and a line
    expectNear(t.elements()[0].p[0], {5, 0});
    expectNear(t.elements()[3].p[0], {5, 5});
}

TEST(Path, ArcsAndBounds) {
    Path arc;
    arc.addArc({0, 0}, 10, Angle::degrees(0), Angle::degrees(90));
    expectNear(firstPoint(arc), {10, 0});
    expectNear(lastPoint(arc), {0, 10});  // clockwise on screen: downwards
    // A quarter of a radius-10 circle is 2π·10/4 = 5π.
    EXPECT_NEAR(arc.length(), 5 * std::numbers::pi, 3e-3);  // a cubic per quarter is within 0.02%
    Path back;
    back.addArc({0, 0}, 10, Angle::degrees(0), Angle::degrees(-90));
    expectNear(lastPoint(back), {0, -10});
    EXPECT_EQ(Path().boundingBox(), Rect{});
    // The arc spans (0, 0) to (10, 10), and an empty rect leaves its coordinates as they are, so
    // shifting by 5 starts the bounds at (5, 5).
    expectNear(PathShape(arc).path({}).offsetBy(5, 5).boundingBox(), {{5, 5}, {10, 10}}, 0.01);
    // Flattening leaves no cubics, and every vertex lies within 0.06 of radius 20 around the
    // centre (20, 20).
    const Path flat = Circle().path({{0, 0}, {40, 40}}).flattened(0.05);
    for (const auto& e : flat.elements()) {
        ASSERT_NE(e.op, Path::Op::cubic);
        if (e.op != Path::Op::close) {
            EXPECT_NEAR(std::hypot(e.p[0].x - 20, e.p[0].y - 20), 20, 0.06);
        }
    }
}

TEST(Transform, RotationAndComposition) {
    // A 90° turn about (10, 10) maps (20, 10) to (10, 20) and keeps the centre fixed.
    const Transform r = Transform::rotation(Angle::degrees(90), {10, 10});
    expectNear(r.apply({20, 10}), {10, 20});  // clockwise on screen
    expectNear(r.apply({10, 10}), {10, 10});
    const Transform t = Transform::translation(5, 0);
    // t.concat(r) applies r first: (20, 10) goes to (10, 20), then to (15, 20). r.concat(t) moves
    // (15, 10) to (20, 10) before turning it to (10, 20).
    expectNear(t.concat(r).apply({20, 10}), {15, 20});  // rotate first, then move
    expectNear(r.concat(t).apply({15, 10}), {10, 20});
}

TEST(Color, ResolveExtendedRange) {
    const Color grey = Color::sRGB(0.5, 0.5, 0.5, 0.4);
    const Color boosted = boost(grey, 2);
    // Without extended range the boost is ignored.
    const Color plain = resolve(boosted, false);
    EXPECT_DOUBLE_EQ(plain.red, 0.5);
    EXPECT_DOUBLE_EQ(plain.alpha, 0.4);
    // With it: linear 0.21404 doubled is 0.42807, sRGB 0.68584.
    const Color bright = resolve(boosted, true);
    EXPECT_NEAR(bright.red, 0.68584, 1e-4);
    EXPECT_NEAR(bright.blue, 0.68584, 1e-4);
    EXPECT_DOUBLE_EQ(bright.alpha, 0.4);
    // Beyond the output's range the components clip.
    const Color white = resolve(boost(Color::sRGB(0.9, 0.2, 0), 4), true);
    // Red 0.9 boosted 4 times exceeds 1 and clips. Green 0.2 is about 0.0331 linear, 0.132 boosted
    // and about 0.40 back in sRGB.
    EXPECT_DOUBLE_EQ(white.red, 1);
    EXPECT_NEAR(white.green, 0.4, 0.05);
    EXPECT_DOUBLE_EQ(white.blue, 0);
    // An unboosted colour resolves identically with or without extended range.
    EXPECT_EQ(resolve(grey, true).red, resolve(grey, false).red);
    // Opacity applies after the boost; boosts compose.
    EXPECT_DOUBLE_EQ(boost(boost(grey, 2), 3).opacity(0.5).linearScale, 6);
}

TEST(Style, WithOpacityAndWeights) {
    // Opacity multiplies each stop's alpha: 1·0.5 = 0.5 and 0.5·0.5 = 0.25.
    const ShapeStyle g = LinearGradient{Gradient{{Color::white(), Color::black().opacity(0.5)}}};
    const ShapeStyle fadedStyle = withOpacity(g, 0.5);
    const auto& faded = std::get<LinearGradient>(fadedStyle);
    EXPECT_DOUBLE_EQ(faded.gradient.colors[0].alpha, 0.5);
    EXPECT_DOUBLE_EQ(faded.gradient.colors[1].alpha, 0.25);
    EXPECT_DOUBLE_EQ(std::get<Color>(withOpacity(Color::white(), 0.3)).alpha, 0.3);
    EXPECT_EQ(weightClass(FontWeight::regular), 400);
    EXPECT_EQ(weightClass(FontWeight::heavy), 800);
    EXPECT_EQ(weightClass(FontWeight::black), 900);
}
