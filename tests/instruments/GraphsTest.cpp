// The trace graph and the network graph: points from histories, the shared network scale and
// its floor, and the drawn paths staying inside their frames whatever the samples hold.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hud/HUD.hpp"
#include "instruments/NetGraph.hpp"
#include "instruments/TraceGraph.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;
using Points = std::vector<ui::Point>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps = 1e-9;

void expectPoints(const Points& actual, const Points& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, eps) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, eps) << i;
    }
}

// Evenly spaced over the width, each history on its own spacing; clamped into the box.
TEST(TraceGraph, PointsOfSamples) {
    struct Case {
        const char* name;
        std::vector<double> v;
        Points expected;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one sample is not drawn", {0.5}, {}},
        {"two samples span the width", {0.5, 1.5}, {{0, 20}, {100, 0}}},
        {"out of range and not numbers", {-0.2, nan, inf, -inf, 0.25}, {{0, 40}, {25, 40}, {50, 0}, {75, 40}, {100, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(TraceGraph::pts(c.v, 100, 40), c.expected);
    }
    // The sample's 60 points: 59 equal steps.
    const Points sixty = TraceGraph::pts(std::vector<double>(60, 0.5), 118, 10);
    ASSERT_EQ(sixty.size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) EXPECT_NEAR(sixty[i].x, 2.0 * static_cast<double>(i), eps);
}

TEST(TraceGraph, TemperatureAxisRunsFrom30To100) {
    const std::vector<double> scaled = TraceGraph::temperatureScale({30, 0, -5, 100, 65, 120, nan, 20});
    const std::vector<double> expected = {0, 0, 0, 1, 0.5, 90.0 / 70, 0, -10.0 / 70};
    ASSERT_EQ(scaled.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(scaled[i], expected[i], eps) << i;
    // 120 °C and 20 °C are clamped by the points: top and bottom edges.
    expectPoints(TraceGraph::pts(scaled, 70, 10), {{0, 10}, {10, 10}, {20, 10}, {30, 0}, {40, 5}, {50, 0}, {60, 10}, {70, 10}});
}

// Down to the bottom edge under the first point, along the trace, back down under the last.
TEST(TraceGraph, AreaClosesTheTraceToTheBottom) {
    const ui::Path a = TraceGraph::area({0.5, 1}, 100, 40);
    using Op = ui::Path::Op;
    const std::vector<std::pair<Op, ui::Point>> expected = {
        {Op::move, {0, 40}}, {Op::line, {0, 20}}, {Op::line, {100, 0}}, {Op::line, {100, 40}}, {Op::close, {}}};
    ASSERT_EQ(a.elements().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(a.elements()[i].op, expected[i].first) << i;
        if (expected[i].first != Op::close) EXPECT_EQ(a.elements()[i].p[0], expected[i].second) << i;
    }
    const ui::Path l = TraceGraph::line({0.5, 1}, 100, 40);
    ASSERT_EQ(l.elements().size(), 2u);
    EXPECT_EQ(l.elements()[0].op, Op::move);
    EXPECT_TRUE(TraceGraph::area({0.3}, 100, 40).isEmpty());
    EXPECT_TRUE(TraceGraph::line({}, 100, 40).isEmpty());
}

TEST(NetGraph, SharedScaleWithItsFloor) {
    struct Case {
        const char* name;
        std::vector<double> down, up;
        double netDown;
        double peak;
        std::string trailing;
    };
    const Case cases[] = {
        {"both empty", {}, {}, 0, 51200, "PEAK 50 KB/s"},
        {"quiet link", {25600, 1000}, {51199}, 0, 51200, "PEAK 50 KB/s"},
        {"download sets it", {2097152, 5}, {1048576}, 0, 2097152, "PEAK 2.0 MB/s"},
        {"upload sets it", {70000}, {10, 90000}, 0, 90000, "PEAK 88 KB/s"},
        {"current rate does not", {1000}, {1000}, 9e9, 51200, "PEAK 50 KB/s"},
        {"negative and NaN skipped", {-9e9, nan}, {nan}, 0, 51200, "PEAK 50 KB/s"},
        {"infinite", {inf}, {1}, 0, inf, "PEAK inf MB/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot s;
        s.netDownHistory = c.down, s.netUpHistory = c.up, s.netDown = c.netDown;
        const NetGraph g{.s = s};
        EXPECT_EQ(g.peak(), c.peak);
        EXPECT_EQ(g.trailing(), c.trailing);
    }
}

// Against the peak: at or above it the top edge, at 0 and below (a negative rate would draw
// under the frame) the bottom edge.
TEST(NetGraph, PointsAgainstThePeak) {
    struct Case {
        const char* name;
        std::vector<double> v;
        double peak;
        Points expected;
    };
    const Case cases[] = {
        {"one sample", {25600}, 51200, {}},
        {"half and full", {25600, 51200}, 51200, {{0, 15}, {90, 0}}},
        {"above the peak is the top", {0, 1e9, 12800}, 51200, {{0, 30}, {45, 0}, {90, 22.5}}},
        {"negative and NaN on the bottom", {-51200, nan, -inf}, 51200, {{0, 30}, {45, 30}, {90, 30}}},
        {"infinite peak", {inf, 1e300}, inf, {{0, 0}, {90, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(NetGraph::points(c.v, c.peak, 90, 30), c.expected);
    }
}

// Every path drawn lies within `box` (the graph's frame, with half the widest line around it).
void expectPathsInside(const ui::DisplayList& list, ui::Rect box, const std::string& what) {
    std::size_t checked = 0;
    auto check = [&](const ui::Path& p) {
        if (p.isEmpty()) return;
        ++checked;
        const ui::Rect b = p.boundingBox();
        EXPECT_GE(b.minX(), box.minX() - eps) << what;
        EXPECT_LE(b.maxX(), box.maxX() + eps) << what;
        EXPECT_GE(b.minY(), box.minY() - eps) << what;
        EXPECT_LE(b.maxY(), box.maxY() + eps) << what;
    };
    for (const auto* item : itemsOf<ui::StrokeItem>(list)) check(std::get<ui::StrokeItem>(item->content).path);
    for (const auto* item : itemsOf<ui::FillItem>(list)) check(std::get<ui::FillItem>(item->content).path);
    EXPECT_GT(checked, 0u) << what;
}

// Histories that are empty, single, constant, all zero, hostile or 10,000 samples long.
std::vector<std::pair<std::string, std::vector<double>>> histories() {
    std::vector<double> longRun(10'000);
    for (std::size_t i = 0; i < longRun.size(); ++i) longRun[i] = (i % 7 == 0 ? -1e6 : 1.0 * static_cast<double>(i % 97)) * 1e4;
    return {{"empty", {}},
            {"one", {0.7}},
            {"constant", std::vector<double>(60, 0.4)},
            {"zero", std::vector<double>(60, 0)},
            {"hostile", {nan, inf, -inf, -1e308, 1e308, 0.5}},
            {"10000 samples", longRun}};
}

TEST(TraceGraph, DrawsInsideItsFrame) {
    const ui::Rect frame{{0, 0}, {200, 80}};
    for (const auto& [name, v] : histories()) {
        Snapshot s;
        s.cpuHistory = v, s.tempHistory = v;
        const auto r = ui::layout(TraceGraph{.s = s}, frame.size, FakeTextMeasurer());
        EXPECT_EQ(first(r.tree, "TraceGraph")->frame, frame) << name;
        expectPathsInside(r.displayList, frame, name);
        // Three grid lines and the frame always; area, trace and temperature trace from two samples.
        const bool drawn = v.size() >= 2;
        EXPECT_EQ(itemsOf<ui::StrokeItem>(r.displayList).size(), drawn ? 6u : 4u) << name;
        EXPECT_EQ(texts(r.tree), (std::vector<std::string>{"LOAD", "TEMP"})) << name;
    }
}

// The legend at the top left, 4 points in; swatches in the plain colours, texts at 0.8.
TEST(TraceGraph, LegendAndStyles) {
    const auto r = ui::layout(TraceGraph{.s = Snapshot::preview()}, {300, 100}, FakeTextMeasurer());
    const auto* load = firstWithText(r.tree, "LOAD");
    ASSERT_NE(load, nullptr);
    const auto* legend = first(r.tree, "padding");
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->frame.minX(), 0);
    EXPECT_EQ(legend->frame.minY(), 0);
    EXPECT_EQ(load->frame.minX(), 4 + 8 + 3);
    EXPECT_EQ(*colorOf(textItem(r.displayList, "LOAD")->fill), HUD::cyan.opacity(0.8));
    EXPECT_EQ(*colorOf(textItem(r.displayList, "TEMP")->fill), HUD::amber.opacity(0.8));
    // The load trace glows; the dashed temperature trace does not.
    const auto strokes = itemsOf<ui::StrokeItem>(r.displayList);
    ASSERT_EQ(strokes.size(), 6u);
    const auto& loadLine = std::get<ui::StrokeItem>(strokes[3]->content);
    EXPECT_EQ(*colorOf(loadLine.style), ui::boost(HUD::cyan, 2.2973969f));
    EXPECT_EQ(loadLine.stroke.lineWidth, 1.4);
    ASSERT_EQ(strokes[3]->shadows.size(), 1u);
    EXPECT_EQ(strokes[3]->shadows[0].radius, 3);
    const auto& tempLine = std::get<ui::StrokeItem>(strokes[4]->content);
    EXPECT_EQ(tempLine.stroke.dash, (std::vector<double>{3, 2}));
    EXPECT_TRUE(strokes[4]->shadows.empty());
    EXPECT_EQ(std::get<ui::StrokeItem>(strokes[0]->content).stroke.dash, (std::vector<double>{2, 3}));
}

TEST(NetGraph, ReadoutsAndGraphInsideItsPlot) {
    for (const auto& [name, v] : histories()) {
        Snapshot s;
        s.netDownHistory = v, s.netUpHistory = v;
        s.netDown = 700000, s.netUp = -5;
        const auto r = ui::layout(NetGraph{.s = s}, {300, 90}, fixedPitch());
        const auto* plot = first(r.tree, "GeometryReader");
        ASSERT_NE(plot, nullptr) << name;
        EXPECT_EQ(plot->frame.maxY(), 90) << name;  // all the height the readouts leave
        EXPECT_EQ(plot->frame.width(), 300) << name;
        ui::DisplayList graph;
        for (const auto& item : r.displayList.items)
            if (!std::holds_alternative<ui::TextItem>(item.content)) graph.items.push_back(item);
        // The section's tick and rule lie above the plot: only look at what lies below them.
        std::erase_if(graph.items, [&](const ui::DisplayItem& i) {
            const auto* f = std::get_if<ui::FillItem>(&i.content);
            return f && f->path.boundingBox().maxY() <= plot->frame.minY();
        });
        expectPathsInside(graph, plot->frame, name);
        EXPECT_EQ(texts(r.tree), (std::vector<std::string>{"UPLINK", NetGraph{.s = s}.trailing(), "\u25BC", "684 KB/s", "\u25B2", "-5 B/s"}))
            << name;
    }
}

// Each readout hugs the leading edge of its half; the labels glow, the values do not.
TEST(NetGraph, ReadoutsShareTheRow) {
    const auto r = ui::layout(NetGraph{.s = Snapshot::preview()}, {300, 90}, fixedPitch());
    const auto* down = firstWithText(r.tree, "\u25BC");
    const auto* up = firstWithText(r.tree, "\u25B2");
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->frame.minX(), 0);
    const auto stacks = all(r.tree, "HStack");  // the title row, the readout row, its two halves
    ASSERT_EQ(stacks.size(), 4u);
    EXPECT_NEAR(stacks[2]->frame.width(), stacks[3]->frame.width(), eps);
    EXPECT_EQ(up->frame.minX(), stacks[3]->frame.minX());
    EXPECT_GT(up->frame.minX(), 140);
    EXPECT_EQ(*colorOf(textItem(r.displayList, "\u25BC")->fill), ui::boost(HUD::cyan, 1.7411011f));
    EXPECT_EQ(*colorOf(textItem(r.displayList, "\u25B2")->fill), ui::boost(HUD::violet, 1.7411011f));
    EXPECT_EQ(*colorOf(textItem(r.displayList, "684 KB/s")->fill), HUD::text);
    EXPECT_EQ(textItem(r.displayList, "684 KB/s")->style.font, ui::Font::system(11, ui::FontWeight::semibold, ui::FontDesign::monospaced));
}

}  // namespace
}  // namespace orvax
