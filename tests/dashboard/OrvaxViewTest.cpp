#include "dashboard/OrvaxView.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hud/HUD.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Render.hpp"

namespace orvax {
namespace {

using test::all;
using test::first;
using test::withText;

Snapshot baseSnapshot() {
    Snapshot s;
    s.timestamp = foundation::Date::fromUnix(1'765'307'200);  // 2025-12-09T19:06:40Z
    s.chip = "Apple M3 Pro";
    s.cpu = 0.42;
    s.cpuTemp = 55;
    s.memUsedGB = 8;
    s.memTotalGB = 16;
    s.battery.percent = 74;
    s.battery.onAC = true;
    return s;
}

ui::LayoutResult laidOut(const Snapshot& s, bool live = false, double inset = 16, ui::Size size = {170, 170},
                         OrvaxSize orvaxSize = OrvaxSize::small) {
    return ui::layout(OrvaxView{.s = s, .size = orvaxSize, .live = live, .actions = {}, .inset = inset}, size,
                      ui::defaultTextMeasurer());
}

ui::Color drawnColor(const ui::LayoutResult& r, const std::string& text) {
    const auto items = test::textItems(r.displayList, text);
    EXPECT_EQ(items.size(), 1u) << text;
    if (items.empty()) return {};
    const auto* c = std::get_if<ui::Color>(&items.front()->fill);
    EXPECT_NE(c, nullptr) << text << " is not drawn in a plain colour";
    return c ? *c : ui::Color{};
}

TEST(OrvaxView, BatteryColourSymbolAndTextFollowTheThresholds) {
    struct Case {
        std::int64_t percent;
        bool onAC, charging;
        ui::Color color;
        const char* symbol;
    };
    const Case cases[] = {
        {15, false, false, HUD::red, "battery.75"},   {16, false, false, HUD::amber, "battery.75"},
        {30, false, false, HUD::amber, "battery.75"}, {31, false, false, HUD::green, "battery.75"},
        {10, true, false, HUD::green, "battery.75"},  {5, false, false, HUD::red, "battery.75"},
        {100, false, false, HUD::green, "battery.75"}, {5, true, true, HUD::green, "bolt.fill"},
        {100, true, true, HUD::green, "bolt.fill"},   {-3, false, true, HUD::red, "bolt.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% onAC " << c.onAC << " charging " << c.charging);
        Snapshot s = baseSnapshot();
        s.battery.percent = c.percent;
        s.battery.onAC = c.onAC;
        s.battery.charging = c.charging;
        EXPECT_EQ(OrvaxView::batteryColor(s.battery), c.color);
        EXPECT_EQ(OrvaxView::batterySymbol(s.battery), c.symbol);

        const auto r = laidOut(s);
        const std::string text = std::to_string(c.percent) + "%";
        const auto label = first(r.tree, "Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, text);
        EXPECT_EQ(label->systemName, c.symbol);
        EXPECT_EQ(drawnColor(r, text), c.color);
    }
}

TEST(OrvaxView, MemoryTextAndColour) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double used, total;
        std::int64_t pressure;
        const char* text;
        ui::Color color;
    };
    const Case cases[] = {
        {12.3, 16, 0, "MEM 76%", HUD::green},  // 76.875 truncated
        {12.3, 16, 1, "MEM 76%", HUD::green},
        {4, 0, 2, "MEM 0%", HUD::amber},      // no total
        {4, -8, 3, "MEM 0%", HUD::amber},
        {16, 16, 4, "MEM 100%", HUD::red},
        {32, 16, 9, "MEM 200%", HUD::red},
        {-1, 16, -5, "MEM -6%", HUD::green},  // -6.25 truncated toward zero
        // Left open by the data model: ratios without a 64-bit value show 0.
        {nan, 16, 1, "MEM 0%", HUD::green},
        {inf, 16, 1, "MEM 0%", HUD::green},
        {1e300, 1e-300, 1, "MEM 0%", HUD::green},
        {4, nan, 1, "MEM 0%", HUD::green},
        {4, inf, 1, "MEM 0%", HUD::green},  // 0 % of an infinite total
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.used << " of " << c.total << " pressure " << c.pressure);
        Snapshot s = baseSnapshot();
        s.memUsedGB = c.used;
        s.memTotalGB = c.total;
        s.memPressure = c.pressure;
        EXPECT_EQ(OrvaxView::memoryColor(c.pressure), c.color);
        const auto r = laidOut(s);
        EXPECT_EQ(withText(r.tree, c.text).size(), 1u);
        EXPECT_EQ(drawnColor(r, c.text), c.color);
    }
}

TEST(OrvaxView, LiveDecidesThePhaseAndTheHeaderStatus) {
    const Snapshot s = baseSnapshot();
    EXPECT_EQ(OrvaxView::gaugePhase(s, false), 0);
    EXPECT_EQ(OrvaxView::gaugePhase(s, true), 1'765'307'200);
    EXPECT_EQ(withText(laidOut(s, false).tree, "SYNC").size(), 1u);
    EXPECT_TRUE(withText(laidOut(s, false).tree, "LIVE").empty());
    EXPECT_EQ(withText(laidOut(s, true).tree, "LIVE").size(), 1u);
}

TEST(OrvaxView, SmallLayoutIsHeaderGaugeAndStatusLine) {
    const auto r = laidOut(baseSnapshot());
    ASSERT_EQ(all(r.tree, "HUDHeader").size(), 1u);
    ASSERT_EQ(all(r.tree, "ReactorGauge").size(), 1u);
    const auto header = first(r.tree, "HUDHeader");
    const auto gauge = first(r.tree, "ReactorGauge");
    const auto label = first(r.tree, "Label");
    const auto mem = withText(r.tree, "MEM 50%");
    ASSERT_TRUE(label && mem.size() == 1);
    // Top to bottom, the status line's two ends on one row.
    EXPECT_LE(header->frame.maxY(), gauge->frame.minY());
    EXPECT_LE(gauge->frame.maxY(), label->frame.minY());
    EXPECT_LT(label->frame.maxX(), mem.front()->frame.minX());
    // The compact header: no chip line.
    EXPECT_TRUE(withText(r.tree, "TELEMETRY // APPLE M3 PRO").empty());
    // Status line in 9-point bold monospaced type.
    const auto items = test::textItems(r.displayList, "MEM 50%");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front()->style.font, ui::Font::system(9, ui::FontWeight::bold, ui::FontDesign::monospaced));
}

// Frames of the laid-out small dashboard: the header, the gauge and the status line stay inside
// the inset rectangle. In the small widget's 138-point-tall inner space the layout needs 138.42
// points (text line boxes are rounded up to the pixel grid: 21.5 + 98.42 + 10.5 + 4 × 2), so it
// overflows that space by 0.21 points at the top and at the bottom; the allowance pins that down.
TEST(OrvaxView, KeepsTheInsetFreeOnEverySide) {
    struct Case {
        double inset;
        ui::Size size;
        double verticalAllowance;
    };
    const Case cases[] = {{16, {170, 170}, 0.21 + 1e-9}, {16, {200, 240}, 0}, {18, {200, 200}, 0}, {0, {170, 170}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inset " << c.inset << " in " << c.size.width << "x" << c.size.height);
        const auto r = laidOut(baseSnapshot(), false, c.inset, c.size);
        const auto view = first(r.tree, "OrvaxView");
        ASSERT_NE(view, nullptr);
        // The layout's own content: the header, the gauge and the status line, with everything
        // inside them (the padding and the fill-the-space frame around them span the whole view).
        std::vector<const ui::PlacedNode*> content;
        for (const char* type : {"HUDHeader", "ReactorGauge", "Label"})
            for (const auto* n : all(*view, type)) content.push_back(n);
        for (const auto* n : withText(*view, "MEM 50%")) content.push_back(n);
        ASSERT_EQ(content.size(), 4u);
        for (std::size_t i = 0, n = content.size(); i < n; ++i)
            for (const auto* d : test::descendants(*content[i])) content.push_back(d);
        const double eps = 1e-9;
        const double top = view->frame.minY() + c.inset, bottom = view->frame.maxY() - c.inset;
        for (const auto* n : content) {
            EXPECT_GE(n->frame.minX(), c.inset - eps) << n->type;
            EXPECT_LE(n->frame.maxX(), c.size.width - c.inset + eps) << n->type;
            EXPECT_GE(n->frame.minY(), c.inset - c.verticalAllowance - eps) << n->type;
            EXPECT_LE(n->frame.maxY(), c.size.height - c.inset + c.verticalAllowance + eps) << n->type;
            // Relative to the dashboard's own frame the inset always holds.
            EXPECT_GE(n->frame.minY(), top - eps) << n->type;
            EXPECT_LE(n->frame.maxY(), bottom + eps) << n->type;
        }
        // The dashboard fills what it is offered, or its layout plus the inset when that is more.
        EXPECT_EQ(view->frame.width(), c.size.width);
        EXPECT_NEAR(view->frame.height(), c.size.height + 2 * c.verticalAllowance, 1e-6);
    }
}

TEST(OrvaxView, GaugeClaimsItsSquareAndSitsMidwayBetweenEqualSpacers) {
    const auto r = laidOut(baseSnapshot(), false, 16, {170, 240});
    const auto gauge = first(r.tree, "ReactorGauge");
    ASSERT_NE(gauge, nullptr);
    EXPECT_NEAR(gauge->frame.width(), 1.33 * 74, 1e-9);
    EXPECT_NEAR(gauge->frame.height(), 1.33 * 74, 1e-9);
    const auto spacers = all(r.tree, "Spacer");
    ASSERT_GE(spacers.size(), 2u);
    // The first two spacers in depth-first order that are vertical neighbours of the gauge.
    const ui::PlacedNode* above = nullptr;
    const ui::PlacedNode* below = nullptr;
    for (const auto* sp : spacers) {
        if (std::abs(sp->frame.maxY() - (gauge->frame.minY() - 2)) < 1e-6) above = sp;
        if (std::abs(sp->frame.minY() - (gauge->frame.maxY() + 2)) < 1e-6) below = sp;
    }
    ASSERT_TRUE(above && below);
    EXPECT_GT(above->frame.height(), 0);
    EXPECT_NEAR(above->frame.height(), below->frame.height(), 1e-9);
}

}  // namespace
}  // namespace orvax
