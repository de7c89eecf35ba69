// The medium and large layouts, checked on the placed tree with the real text metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dashboard/OrvaxView.hpp"
#include "hud/HUD.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Render.hpp"

namespace orvax {
namespace {

using test::all;
using test::first;
using test::withText;

// The family sizes at which the layouts fit (364 × 170 and 364 × 382 leave them too little
// height; see LayoutsNeedTheirGrownHeights).
constexpr ui::Size mediumSize{364, 176};
constexpr ui::Size largeSize{364, 389};
constexpr double inset = 18;
constexpr double eps = 1e-6;

Snapshot sample() {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(1'765'307'200);  // 2025-12-09T19:06:40Z
    return s;
}

ui::LayoutResult laidOut(const Snapshot& s, OrvaxSize size, ui::Size in, OrvaxActions actions = {}) {
    return ui::layout(OrvaxView{.s = s, .size = size, .live = false, .actions = std::move(actions), .inset = inset}, in,
                      ui::defaultTextMeasurer());
}

// The snapshots at the edges of the record: every layout fact must hold for each.
std::vector<std::pair<std::string, Snapshot>> edgeSnapshots() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<std::string, Snapshot>> out;
    auto add = [&](std::string name, auto change) {
        Snapshot s = sample();
        change(s);
        out.emplace_back(std::move(name), std::move(s));
    };
    add("sample", [](Snapshot&) {});
    add("no cores", [](Snapshot& s) { s.cores.clear(); });
    add("one core", [](Snapshot& s) { s.cores = {{.load = 0.95, .isEfficiency = false}}; });
    for (std::size_t n : {64u, 512u})
        add(std::to_string(n) + " cores", [n](Snapshot& s) {
            s.cores.assign(n, {.load = 0.5, .isEfficiency = false});
            for (std::size_t i = 0; i < n / 4; ++i) s.cores[i].isEfficiency = true;
        });
    add("all efficiency", [](Snapshot& s) { s.cores.assign(12, {.load = 1, .isEfficiency = true}); });
    add("performance first", [](Snapshot& s) {
        s.cores.assign(24, {.load = 0.3, .isEfficiency = true});
        for (std::size_t i = 0; i < 16; ++i) s.cores[i].isEfficiency = false;
    });
    add("no battery", [](Snapshot& s) { s.battery = {}; });
    add("discharging low", [](Snapshot& s) { s.battery = {.percent = 15, .timeRemaining = 125, .watts = -30}; });
    add("huge battery", [](Snapshot& s) {
        s.battery = {.percent = std::numeric_limits<std::int64_t>::max(), .cycles = std::numeric_limits<std::int64_t>::min(),
                     .timeRemaining = -1, .adapterW = std::numeric_limits<std::int64_t>::max(), .health = 1e300,
                     .watts = -1e300, .systemLoadW = inf, .charging = true};
    });
    add("health out of range", [](Snapshot& s) { s.battery.health = -2; });
    add("temperatures off the scale", [](Snapshot& s) {
        s.cpuTemp = 1e300, s.ssdTemp = -40, s.batteryTemp = inf, s.cpuTempMax = nan;
        s.thermalState = 9;
    });
    add("thermal state below range", [](Snapshot& s) { s.thermalState = -7; });
    add("gauges out of range", [](Snapshot& s) {
        s.gpu = -3, s.gpuCores = -1, s.memUsedGB = 1e300, s.memTotalGB = 1e-300, s.memPressure = -9;
        s.diskFreeGB = nan, s.diskTotalGB = inf;
    });
    add("long chip", [](Snapshot& s) { s.chip = std::string(400, 'x') + "\u00e9\u65e5\u672c"; });
    return out;
}

struct Bounds {
    double minX, minY, maxX, maxY;
};

// Every node under the layout's own stack, as laid out inside the dashboard.
void expectInside(const ui::PlacedNode& layout, Bounds b, const std::string& what) {
    for (const auto* n : test::descendants(layout)) {
        EXPECT_GE(n->frame.minX(), b.minX - eps) << what << ": " << n->type;
        EXPECT_LE(n->frame.maxX(), b.maxX + eps) << what << ": " << n->type;
        EXPECT_GE(n->frame.minY(), b.minY - eps) << what << ": " << n->type;
        EXPECT_LE(n->frame.maxY(), b.maxY + eps) << what << ": " << n->type;
    }
}

// The layout's stack: the child of the dashboard's padding.
const ui::PlacedNode* layoutStack(const ui::LayoutResult& r) {
    const auto* padding = first(r.tree, "padding");
    return padding && padding->children.size() == 1 ? &padding->children[0] : nullptr;
}

// With our text metrics the medium layout needs 139.88 points of height (header 21.5, 4, the
// 86-point gauge's 114.38) and the large one 352.18; the insets add 36. The families' published
// heights fall 5.88 and 6.18 points short, which would push the outline's corner brackets into
// the rounded clip, so both grow to the next whole point.
TEST(OrvaxViewLayouts, LayoutsNeedTheirGrownHeights) {
    struct Case {
        OrvaxSize size;
        double needed;
        ui::Size grown;
    };
    const Case cases[] = {{OrvaxSize::medium, 139.88, mediumSize}, {OrvaxSize::large, 352.18, largeSize}};
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.size));
        const auto r = laidOut(sample(), c.size, {364, 0});
        const auto* stack = layoutStack(r);
        ASSERT_NE(stack, nullptr);
        EXPECT_NEAR(stack->frame.height(), c.needed, 1e-9);
        EXPECT_EQ(std::ceil(c.needed + 2 * inset), c.grown.height);
    }
}

TEST(OrvaxViewLayouts, EdgeSnapshotsStayInsideTheInset) {
    for (const auto& [name, s] : edgeSnapshots()) {
        for (const auto& [size, in] : {std::pair{OrvaxSize::medium, mediumSize}, std::pair{OrvaxSize::large, largeSize}}) {
            const std::string what = name + " in " + std::string(rawValue(size));
            const auto r = laidOut(s, size, in);
            EXPECT_NEAR(r.tree.frame.minX(), 0, eps) << what;
            EXPECT_NEAR(r.tree.frame.minY(), 0, eps) << what;
            EXPECT_NEAR(r.tree.frame.width(), in.width, eps) << what;
            EXPECT_NEAR(r.tree.frame.height(), in.height, eps) << what;
            const auto* stack = layoutStack(r);
            ASSERT_NE(stack, nullptr) << what;
            // The reactor gauge is the small widget's and spills a huge temperature's text beyond
            // its square; everything else stays inside the inset.
            std::vector<const ui::PlacedNode*> parts;
            for (const char* type : {"HUDHeader", "MiniGauges", "ThermalStack", "CoreMatrix", "ThermalCells", "PowerCore"})
                for (const auto* n : all(*stack, type)) parts.push_back(n);
            ASSERT_GE(parts.size(), 3u) << what;
            for (const auto* part : parts) {
                EXPECT_GE(part->frame.minX(), inset - eps) << what << ": " << part->type;
                EXPECT_LE(part->frame.maxX(), in.width - inset + eps) << what << ": " << part->type;
                EXPECT_GE(part->frame.minY(), inset - eps) << what << ": " << part->type;
                EXPECT_LE(part->frame.maxY(), in.height - inset + eps) << what << ": " << part->type;
                expectInside(*part, {inset, inset, in.width - inset, in.height - inset}, what + " " + part->type);
            }
        }
    }
}

// The row under the compact header: the gauge, the mini gauges taking what is left, a 1-point
// divider 8 points short of the row at each end, and the 66-point side column with its content
// at its leading edge.
TEST(OrvaxViewLayouts, MediumRowFacts) {
    for (const auto& [name, s] : edgeSnapshots()) {
        SCOPED_TRACE(name);
        const auto r = laidOut(s, OrvaxSize::medium, mediumSize);
        const auto* stack = layoutStack(r);
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(stack->children.size(), 2u);
        const auto& header = stack->children[0];
        EXPECT_EQ(header.type, "HUDHeader");
        EXPECT_TRUE(withText(header, "TELEMETRY // " + std::string("APPLE M3 PRO")).empty());  // compact
        const auto& rowFrame = stack->children[1];  // frame(maxHeight: .infinity)
        EXPECT_NEAR(rowFrame.frame.minY(), header.frame.maxY() + 4, eps);
        EXPECT_NEAR(rowFrame.frame.maxY(), mediumSize.height - inset, eps);  // all the height left
        const auto& row = rowFrame.children.at(0);
        ASSERT_EQ(row.children.size(), 4u);
        const auto& gauge = row.children[0];
        const auto& gauges = row.children[1];
        const auto& divider = row.children[2];
        const auto& column = row.children[3];
        EXPECT_EQ(gauge.type, "ReactorGauge");
        EXPECT_NEAR(gauge.frame.width(), 1.33 * 86, eps);
        EXPECT_EQ(all(gauges, "MiniGauges").size(), 1u);
        EXPECT_NEAR(gauges.frame.width(), 328 - gauge.frame.width() - 1 - 66 - 3 * 8, eps);
        EXPECT_NEAR(all(gauges, "MiniGauge").front()->frame.height(), 30, eps);
        const auto* line = first(divider, "Rectangle");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->frame.width(), 1);
        EXPECT_NEAR(line->frame.minY(), row.frame.minY() + 8, eps);
        EXPECT_NEAR(line->frame.maxY(), row.frame.maxY() - 8, eps);
        EXPECT_NEAR(column.frame.width(), 66, eps);
        EXPECT_NEAR(column.frame.maxX(), mediumSize.width - inset, eps);
        const auto& content = column.children.at(0);
        EXPECT_NEAR(content.frame.minX(), column.frame.minX(), eps);
        EXPECT_EQ(all(content, "ThermalStack").size(), 1u);
        // Nothing of the large layout, no memory text.
        for (const char* absent : {"CoreMatrix", "ThermalCells", "PowerCore", "Label", "Button"})
            EXPECT_TRUE(all(r.tree, absent).empty()) << absent;
    }
}

TEST(OrvaxViewLayouts, MediumBatteryLine) {
    struct Case {
        std::int64_t percent;
        bool onAC, charging;
        ui::Color color;
        const char* symbol;
    };
    const Case cases[] = {
        {15, false, false, HUD::red, "battery.75"},  {16, false, false, HUD::amber, "battery.75"},
        {30, false, false, HUD::amber, "battery.75"}, {31, false, false, HUD::green, "battery.75"},
        {10, true, false, HUD::green, "battery.75"},  {0, false, true, HUD::red, "bolt.fill"},
        {100, true, true, HUD::green, "bolt.fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        Snapshot s = sample();
        s.battery = {.percent = c.percent, .charging = c.charging, .onAC = c.onAC};
        const auto r = laidOut(s, OrvaxSize::medium, mediumSize);
        const std::string text = std::to_string(c.percent) + "%";
        const auto items = test::textItems(r.displayList, text);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(std::get<ui::Color>(items[0]->fill), c.color);
        EXPECT_EQ(items[0]->style.font, ui::Font::system(13, ui::FontWeight::heavy, ui::FontDesign::monospaced));
        const auto images = all(r.tree, "Image");
        ASSERT_FALSE(images.empty());
        EXPECT_EQ(images.back()->systemName, c.symbol);
        // Icon and text 4 points apart, on one line below the thermal stack.
        const auto* label = withText(r.tree, text).front();
        EXPECT_NEAR(label->frame.minX() - images.back()->frame.maxX(), 4, eps);
        EXPECT_GE(images.back()->frame.minY(), first(r.tree, "ThermalStack")->frame.maxY() + 8 - eps);
    }
}

// Top to bottom, 8 points apart, any height left over below the power panel.
TEST(OrvaxViewLayouts, LargeColumnStacksFromTheTop) {
    for (double height : {largeSize.height, 500.0}) {
        SCOPED_TRACE(height);
        const auto r = laidOut(sample(), OrvaxSize::large, {364, height});
        const auto* stack = layoutStack(r);
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(stack->children.size(), 6u);
        EXPECT_EQ(stack->children[0].type, "HUDHeader");
        EXPECT_EQ(stack->children[1].type, "HStack");
        EXPECT_EQ(stack->children[2].type, "CoreMatrix");
        EXPECT_EQ(stack->children[3].type, "ThermalCells");
        EXPECT_EQ(stack->children[4].type, "PowerCore");
        EXPECT_EQ(stack->children[5].type, "Spacer");
        EXPECT_NEAR(stack->children[0].frame.minY(), inset, eps);
        for (std::size_t i = 1; i < 6; ++i)
            EXPECT_NEAR(stack->children[i].frame.minY(), stack->children[i - 1].frame.maxY() + 8, eps) << i;
        EXPECT_NEAR(stack->children[5].frame.maxY(), height - inset, eps);
        // All the leftover: the height offered less the instruments' 352.18 points.
        EXPECT_NEAR(stack->children[5].frame.height(), height - 2 * inset - 352.18, eps);
        // The full header, the gauge beside the 34-point mini gauges, the panel without statistics.
        EXPECT_EQ(withText(stack->children[0], "TELEMETRY // APPLE M3 PRO").size(), 1u);
        const auto& row = stack->children[1];
        ASSERT_EQ(row.children.size(), 2u);
        EXPECT_NEAR(row.children[0].frame.width(), 1.33 * 96, eps);
        EXPECT_NEAR(row.children[1].frame.minX(), row.children[0].frame.maxX() + 12, eps);
        EXPECT_NEAR(all(row.children[1], "MiniGauge").front()->frame.height(), 34, eps);
        EXPECT_TRUE(withText(r.tree, "FLOW").empty());
        EXPECT_EQ(withText(r.tree, "CHARGING \u00b7 68W \u00b7 1:00").size(), 1u);
        for (const char* absent : {"Label", "Button"}) EXPECT_TRUE(all(r.tree, absent).empty()) << absent;
    }
}

// The close box shows in both headers exactly when the close action is there, at the header's
// right end.
TEST(OrvaxViewLayouts, CloseBoxFollowsTheCloseAction) {
    for (const auto& [size, in] : {std::pair{OrvaxSize::medium, mediumSize}, std::pair{OrvaxSize::large, largeSize}}) {
        SCOPED_TRACE(rawValue(size));
        EXPECT_TRUE(all(laidOut(sample(), size, in).tree, "Button").empty());
        int closed = 0;
        const OrvaxView view{.s = sample(), .size = size, .live = false,
                             .actions = {.close = [&closed] { ++closed; }, .eject = {}, .about = {}}, .inset = inset};
        const auto r = ui::layout(view, in, ui::defaultTextMeasurer());
        const auto buttons = all(r.tree, "Button");
        ASSERT_EQ(buttons.size(), 1u);
        const auto* header = first(r.tree, "HUDHeader");
        EXPECT_NEAR(buttons[0]->frame.maxX(), header->frame.maxX(), eps);
        EXPECT_EQ(buttons[0]->frame.width(), 16);
        const auto actions = ui::buttonActions(view);
        ASSERT_EQ(actions.size(), 1u);
        actions[0]();
        EXPECT_EQ(closed, 1);
        // The layout keeps its facts with the box in place.
        expectInside(*layoutStack(r), {inset, inset, in.width - inset, in.height - inset}, "with close");
    }
}

}  // namespace
}  // namespace orvax
