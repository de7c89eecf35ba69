#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hud/CornerFrame.hpp"
#include "hud/GridLines.hpp"
#include "hud/HUDShape.hpp"

namespace orvax {
namespace {

using Op = ui::Path::Op;

// A path flattened to (op, x, y) rows, so whole outlines compare in one assertion.
struct Step {
    Op op;
    double x = 0, y = 0;
    friend bool operator==(const Step&, const Step&) = default;
};

std::vector<Step> steps(const ui::Path& p) {
    std::vector<Step> out;
    for (const auto& e : p.elements()) out.push_back({e.op, e.op == Op::close ? 0 : e.p[0].x, e.op == Op::close ? 0 : e.p[0].y});
    return out;
}

void PrintTo(const Step& s, std::ostream* os) {
    const char* names[] = {"move", "line", "cubic", "close"};
    *os << names[static_cast<int>(s.op)] << "(" << s.x << ", " << s.y << ")";
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

ui::Rect rect(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

TEST(HUDShape, TracesSixVerticesClockwiseAndCloses) {
    struct Case {
        const char* name;
        double chamfer;
        ui::Rect r;
        std::vector<Step> want;
    };
    const Case cases[] = {
        {"chamfer 14", 14, rect(10, 20, 100, 50),
         {{Op::move, 24, 20}, {Op::line, 110, 20}, {Op::line, 110, 56}, {Op::line, 96, 70},
          {Op::line, 10, 70}, {Op::line, 10, 34}, {Op::close}}},
        // The plain rectangle, with zero-length segments at the two would-be cuts.
        {"chamfer 0", 0, rect(0, 0, 40, 30),
         {{Op::move, 0, 0}, {Op::line, 40, 0}, {Op::line, 40, 30}, {Op::line, 40, 30},
          {Op::line, 0, 30}, {Op::line, 0, 0}, {Op::close}}},
        // Not clamped: the cuts overshoot and the outline crosses itself.
        {"oversize chamfer", 30, rect(0, 0, 40, 20),
         {{Op::move, 30, 0}, {Op::line, 40, 0}, {Op::line, 40, -10}, {Op::line, 10, 20},
          {Op::line, 0, 20}, {Op::line, 0, 30}, {Op::close}}},
    };
    for (const auto& c : cases) EXPECT_EQ(steps(HUDShape{.chamfer = c.chamfer}.path(c.r)), c.want) << c.name;
}

TEST(CornerFrame, FourOpenBracketsInOrder) {
    struct Case {
        const char* name;
        double chamfer, length;
        std::vector<Step> want;
    };
    const ui::Rect r = rect(0, 0, 200, 100);
    const Case cases[] = {
        {"chamfer 14, length 26", 14, 26,
         {{Op::move, 0, 40}, {Op::line, 0, 14}, {Op::line, 14, 0}, {Op::line, 40, 0},
          {Op::move, 200, 60}, {Op::line, 200, 86}, {Op::line, 186, 100}, {Op::line, 160, 100},
          {Op::move, 174, 0}, {Op::line, 200, 0}, {Op::line, 200, 26},
          {Op::move, 26, 100}, {Op::line, 0, 100}, {Op::line, 0, 74}}},
        // Only the diagonals remain; the square-corner brackets shrink to points.
        {"length 0", 14, 0,
         {{Op::move, 0, 14}, {Op::line, 0, 14}, {Op::line, 14, 0}, {Op::line, 14, 0},
          {Op::move, 200, 86}, {Op::line, 200, 86}, {Op::line, 186, 100}, {Op::line, 186, 100},
          {Op::move, 200, 0}, {Op::line, 200, 0}, {Op::line, 200, 0},
          {Op::move, 0, 100}, {Op::line, 0, 100}, {Op::line, 0, 100}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steps(CornerFrame{.chamfer = c.chamfer, .length = c.length}.path(r)), c.want) << c.name;
}

// The sums run left to right, so the cut brackets meet the panel outline's vertices exactly even
// where (minY + c) + L and minY + (c + L) round differently.
TEST(CornerFrame, SumsFormedLeftToRight) {
    const double minY = 0.1, c = 0.2, L = 0.3;
    ASSERT_NE((minY + c) + L, minY + (c + L));
    const auto s = steps(CornerFrame{.chamfer = c, .length = L}.path(rect(0, minY, 10, 10)));
    EXPECT_EQ(s[0].y, (minY + c) + L);
    const auto outline = steps(HUDShape{.chamfer = c}.path(rect(0, minY, 10, 10)));
    EXPECT_EQ(s[1], (Step{Op::line, outline[5].x, outline[5].y}));  // (minX, minY + c)
    EXPECT_EQ(s[2], (Step{Op::line, outline[0].x, outline[0].y}));  // (minX + c, minY)
}

std::vector<double> verticalXs(const ui::Path& p, double minY, double maxY) {
    std::vector<double> xs;
    const auto s = steps(p);
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        if (s[i].op == Op::move && s[i].y == minY && s[i + 1].op == Op::line && s[i + 1].x == s[i].x && s[i + 1].y == maxY)
            xs.push_back(s[i].x);
    return xs;
}

TEST(GridLines, VerticalThenHorizontalTwoPointLines) {
    const auto s = steps(GridLines{.step = 10}.path(rect(0, 0, 20, 10)));
    const std::vector<Step> want = {
        {Op::move, 0, 0},  {Op::line, 0, 10},  {Op::move, 10, 0}, {Op::line, 10, 10},
        {Op::move, 20, 0}, {Op::line, 20, 10}, {Op::move, 0, 0},  {Op::line, 20, 0},
        {Op::move, 0, 10}, {Op::line, 20, 10},
    };
    EXPECT_EQ(s, want);
}

TEST(GridLines, LinePositions) {
    struct Case {
        const char* name;
        double step;
        ui::Rect r;
        std::vector<double> xs;  // vertical lines
        std::size_t horizontal;
    };
    const Case cases[] = {
        {"exact multiple reaches the far edge", 10, rect(0, 0, 30, 5), {0, 10, 20, 30}, 1},
        {"no line at a far edge off the grid", 10, rect(0, 0, 35, 5), {0, 10, 20, 30}, 1},
        {"zero width: one vertical line", 10, rect(0, 0, 0, 20), {0}, 3},
        {"zero height: one horizontal line", 10, rect(0, 0, 20, 0), {0, 10, 20}, 1},
        {"origin is not assumed 0", 16, rect(5, 0, 40, 16), {5, 21, 37}, 2},
        {"negative width: none", 10, rect(0, 0, -5, 5), {}, 1},
    };
    for (const auto& c : cases) {
        const auto p = GridLines{.step = c.step}.path(c.r);
        const auto xs = verticalXs(p, c.r.minY(), c.r.maxY());
        EXPECT_EQ(xs, c.xs) << c.name;
        EXPECT_EQ(p.elements().size(), 2 * (c.xs.size() + c.horizontal)) << c.name;
    }
}

// Each position is one fused multiply-add: 0.1 added ten times overshoots 1.0 and would lose the
// far edge; k * 0.1 with a single rounding lands on it.
TEST(GridLines, PositionsDoNotAccumulateRounding) {
    const auto xs = verticalXs(GridLines{.step = 0.1}.path(rect(0, 0, 1, 1)), 0, 1);
    ASSERT_EQ(xs.size(), 11u);
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(xs[k], std::fma(k, 0.1, 0.0)) << k;
}

TEST(GridLines, DegenerateInputsGiveEmptyOrBoundedPaths) {
    struct Case {
        const char* name;
        double step;
        ui::Rect r;
    };
    const Case empty[] = {
        {"zero step", 0, rect(0, 0, 100, 100)},
        {"negative step", -16, rect(0, 0, 100, 100)},
        {"NaN step", nan, rect(0, 0, 100, 100)},
        {"infinite step", inf, rect(0, 0, 100, 100)},
        {"infinite width", 16, rect(0, 0, inf, 100)},
        {"NaN origin", 16, rect(nan, 0, 100, 100)},
        {"overflowing edge", 16, rect(1e308, 0, 1e308, 100)},
    };
    for (const auto& c : empty) EXPECT_TRUE(GridLines{.step = c.step}.path(c.r).isEmpty()) << c.name;

    // A tiny step over a huge rectangle, and a step lost in the rounding of a huge origin: both
    // stop at the line cap instead of looping or exhausting memory.
    const ui::Rect huge[] = {rect(0, 0, 1e300, 1e300), rect(1e20, 1e20, 1e6, 1e6)};
    for (const auto& r : huge) {
        const auto p = GridLines{.step = 1e-3}.path(r);
        EXPECT_EQ(p.elements().size(), 4u * GridLines::maxLinesPerAxis);
    }
}

TEST(PanelShapes, NonFiniteInputsGiveEmptyPaths) {
    EXPECT_TRUE(HUDShape{.chamfer = nan}.path(rect(0, 0, 10, 10)).isEmpty());
    EXPECT_TRUE(HUDShape{.chamfer = 14}.path(rect(0, inf, 10, 10)).isEmpty());
    EXPECT_TRUE((CornerFrame{.chamfer = 14, .length = inf}.path(rect(0, 0, 10, 10)).isEmpty()));
    EXPECT_TRUE((CornerFrame{.chamfer = 14, .length = 26}.path(rect(nan, 0, 10, 10)).isEmpty()));
}

}  // namespace
}  // namespace orvax
