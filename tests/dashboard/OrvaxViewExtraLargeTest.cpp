// The extra-large layout, checked on the placed tree with the real text metrics.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dashboard/OrvaxView.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Render.hpp"

namespace orvax {
namespace {

using test::all;
using test::first;
using test::withText;

// The family's size: see NeedsItsHeight.
constexpr ui::Size xlSize{752, 425};
constexpr double inset = 18;
constexpr double eps = 1e-6;

Snapshot sample() {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(1'765'307'200);  // 2025-12-09T19:06:40Z
    return s;
}

ui::LayoutResult laidOut(const Snapshot& s, ui::Size in = xlSize, OrvaxActions actions = {}) {
    return ui::layout(OrvaxView{.s = s, .size = OrvaxSize::extraLarge, .live = false, .actions = std::move(actions), .inset = inset},
                      in, ui::defaultTextMeasurer());
}

const ui::PlacedNode& layoutStack(const ui::LayoutResult& r) { return first(r.tree, "padding")->children.at(0); }
const ui::PlacedNode& leftColumn(const ui::LayoutResult& r) { return layoutStack(r).children.at(0); }
const ui::PlacedNode& rightColumn(const ui::LayoutResult& r) { return layoutStack(r).children.at(1); }

// The network graph's plot: the geometry reader under its readouts.
const ui::PlacedNode* netPlot(const ui::PlacedNode& root) {
    const auto* net = first(root, "NetGraph");
    return net ? first(*net, "GeometryReader") : nullptr;
}

// The titles of the seven sections, as shown.
std::vector<std::string> sectionTitles(const ui::PlacedNode& root) {
    std::vector<std::string> titles;
    for (const auto* section : all(root, "HUDSection")) titles.push_back(test::texts(*section).at(0));
    return titles;
}

const std::vector<std::string> fullTitles = {"CORE MATRIX", "THERMAL", "UPLINK", "LOAD / TEMP TRACE",
                                             "POWER CORE",  "ACTIVE PROCESSES", "SLEEP GUARD"};

// The left column needs 359 points besides the network graph's plot (header 27.5, gauge 133,
// core matrix 57, thermal cells 59, the graph's title and readouts 33, footer 9.5 and five gaps of
// 8); the right column needs 261.5 besides the trace. So 389 points inside the inset keep the plot
// at 30, and 425 is the smallest height from 382 up at which the layout fits: one point less
// squeezes the plot below 30. No section title is cut at the family's width.
TEST(OrvaxViewExtraLarge, NeedsItsHeight) {
    struct Case {
        double height, plot;
        bool fits;
    };
    const Case cases[] = {{382, 0, false}, {424, 29, false}, {425, 30, true}, {500, 105, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const auto r = laidOut(sample(), {752, c.height});
        const auto* plot = netPlot(r.tree);
        ASSERT_NE(plot, nullptr);
        EXPECT_NEAR(plot->frame.height(), c.plot, eps);
        EXPECT_EQ(layoutStack(r).frame.height() <= c.height - 2 * inset + eps && plot->frame.height() >= 30, c.fits);
        EXPECT_EQ(sectionTitles(r.tree), fullTitles);
    }
    const auto r = laidOut(sample(), {752, 0});
    EXPECT_NEAR(leftColumn(r).frame.height(), 359, eps);
    const auto* trace = first(rightColumn(r), "TraceGraph");
    EXPECT_NEAR(rightColumn(r).frame.height() - trace->frame.height(), 261.5, eps);
}

// Two columns of equal width 18 apart, both from the top of the inset; the header in the left one
// never with a close button; the instruments in the Part's order.
TEST(OrvaxViewExtraLarge, TwoColumns) {
    const auto r = laidOut(sample(), xlSize, {.close = [] {}, .eject = {}, .about = {}});
    const auto& left = leftColumn(r);
    const auto& right = rightColumn(r);
    EXPECT_NEAR(left.frame.minX(), inset, eps);
    EXPECT_NEAR(right.frame.maxX(), xlSize.width - inset, eps);
    EXPECT_NEAR(right.frame.minX() - left.frame.maxX(), 18, eps);
    EXPECT_NEAR(left.frame.width(), right.frame.width(), eps);
    EXPECT_NEAR(left.frame.minY(), inset, eps);
    EXPECT_NEAR(right.frame.minY(), inset, eps);

    std::vector<std::string> leftTypes, rightTypes;
    for (const auto& c : left.children) leftTypes.push_back(c.children.empty() || c.type != "frame" ? c.type : c.children[0].type);
    for (const auto& c : right.children) rightTypes.push_back(c.type);
    EXPECT_EQ(leftTypes, (std::vector<std::string>{"HUDHeader", "HStack", "CoreMatrix", "ThermalCells", "NetGraph", "HUDFooter"}));
    EXPECT_EQ(rightTypes, (std::vector<std::string>{"frame", "HUDSection", "PowerCore", "ProcessList", "SleepGuard"}));
    for (std::size_t i = 1; i < left.children.size(); ++i)
        EXPECT_NEAR(left.children[i].frame.minY(), left.children[i - 1].frame.maxY() + 8, eps) << i;
    for (std::size_t i = 1; i < right.children.size(); ++i)
        EXPECT_NEAR(right.children[i].frame.minY(), right.children[i - 1].frame.maxY() + 8, eps) << i;
    // Both columns end at the inset: the graphs take what their columns leave.
    EXPECT_NEAR(left.children.back().frame.maxY(), xlSize.height - inset, eps);
    EXPECT_NEAR(right.children.back().frame.maxY(), xlSize.height - inset, eps);

    EXPECT_TRUE(all(left, "Button").empty());
    EXPECT_EQ(withText(left, "TELEMETRY // APPLE M3 PRO").size(), 1u);
    EXPECT_NEAR(all(left.children[1], "MiniGauge").front()->frame.height(), 34, eps);
    EXPECT_NEAR(first(left, "ReactorGauge")->frame.width(), 1.33 * 100, eps);
    EXPECT_EQ(withText(right, "FLOW").size(), 1u);  // the power panel with its statistics
    EXPECT_EQ(withText(right, "60s").size(), 1u);
}

// The close row: 0 points without the close action, so the trace section starts 8 points below
// the column's top; 16 points with the 16-point box at the column's right end.
TEST(OrvaxViewExtraLarge, CloseRow) {
    int closed = 0;
    const OrvaxActions withClose{.close = [&closed] { ++closed; }, .eject = {}, .about = {}};
    for (bool close : {false, true}) {
        SCOPED_TRACE(close);
        const auto r = laidOut(sample(), xlSize, close ? withClose : OrvaxActions{});
        const auto& right = rightColumn(r);
        const auto& row = right.children.at(0);
        EXPECT_NEAR(row.frame.height(), close ? 16 : 0, eps);
        EXPECT_NEAR(right.children.at(1).frame.minY(), right.frame.minY() + (close ? 24 : 8), eps);
        const auto buttons = all(r.tree, "Button");
        ASSERT_EQ(buttons.size(), close ? 1u : 0u);
        if (!close) continue;
        EXPECT_NEAR(buttons[0]->frame.maxX(), right.frame.maxX(), eps);
        EXPECT_NEAR(buttons[0]->frame.width(), 16, eps);
        EXPECT_NEAR(buttons[0]->frame.height(), 16, eps);
        EXPECT_EQ(buttons[0]->action, "close");
        EXPECT_EQ(first(*buttons[0], "help"), nullptr);  // no tooltip, unlike the header's
        ASSERT_EQ(r.buttons.size(), 1u);
        r.buttons[0].action();
        EXPECT_EQ(closed, 1);
    }
}

// The eject tags follow the eject action; their hit regions are named and in the tree's JSON.
TEST(OrvaxViewExtraLarge, EjectFollowsTheEjectAction) {
    Snapshot s = sample();
    s.drives = {"Dulmo-SanDisk-1", "Backup"};
    s.sleepBlockers.clear();  // with a blocker line only one tagged row fits the sleep guard
    EXPECT_TRUE(laidOut(s).buttons.empty());
    std::vector<std::string> ejected;
    const auto r = laidOut(s, xlSize, {.close = {}, .eject = [&](std::string d) { ejected.push_back(d); }, .about = {}});
    ASSERT_EQ(r.buttons.size(), 2u);
    for (const auto& b : r.buttons) {
        EXPECT_EQ(b.name, "eject");
        b.action();
    }
    EXPECT_EQ(ejected, (std::vector<std::string>{"Dulmo-SanDisk-1", "Backup"}));
    const std::string json = ui::toJSON(r.tree);
    EXPECT_NE(json.find("\"action\":\"eject\""), std::string::npos);
    EXPECT_NE(json.find("\"text\":\"Backup\""), std::string::npos);
}

// Five rows' height whatever the number of processes.
TEST(OrvaxViewExtraLarge, ListKeepsFiveRowsOfHeight) {
    for (std::size_t n : {0u, 2u, 5u, 9u}) {
        Snapshot s = sample();
        s.procs.assign(n, {.id = 1, .name = "p", .cpu = 1});
        const auto r = laidOut(s);
        const auto* list = first(r.tree, "ProcessList");
        EXPECT_NEAR(first(*list, "HUDSection")->children.at(0).children.at(1).frame.height(), 75, eps) << n;
        EXPECT_EQ(withText(*list, "p").size(), std::min<std::size_t>(n, 5)) << n;
    }
}

// Snapshots at the edges of the record: every instrument stays inside the inset.
TEST(OrvaxViewExtraLarge, EdgeSnapshotsStayInsideTheInset) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<std::string, Snapshot>> cases;
    auto add = [&](std::string name, auto change) {
        Snapshot s = sample();
        change(s);
        cases.emplace_back(std::move(name), std::move(s));
    };
    add("sample", [](Snapshot&) {});
    add("empty", [](Snapshot& s) {
        s.cores.clear(), s.cpuHistory.clear(), s.tempHistory.clear(), s.netDownHistory.clear(), s.netUpHistory.clear();
        s.procs.clear(), s.drives.clear(), s.sleepBlockers.clear(), s.loadAvg.clear();
    });
    add("hostile numbers", [](Snapshot& s) {
        s.cpuHistory = {nan, inf, -inf, -1e308, 1e308};
        s.tempHistory = s.cpuHistory, s.netDownHistory = s.cpuHistory, s.netUpHistory = {-5, -1e9};
        s.netDown = -1e300, s.netUp = inf, s.uptime = 1e300, s.loadAvg = {1e300, -1e300, nan};
        s.procs = {{1, "a", 1e300}, {2, "b", -1e300}, {3, "c", nan}, {4, "d", 12800}};
    });
    add("100000 of everything", [](Snapshot& s) {
        s.cpuHistory.assign(100'000, 0.5), s.netDownHistory.assign(100'000, 1e6);
        s.procs.assign(100'000, {.id = 1, .name = "proc", .cpu = 50});
        for (int i = 0; i < 100'000; ++i) s.drives.push_back("drive" + std::to_string(i));
        s.sleepBlockers.assign(100'000, "blocker");
        s.cores.assign(100'000, {.load = 0.5, .isEfficiency = true});
    });
    add("untrusted names", [](Snapshot& s) {
        const std::string rtl = "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u202e" + std::string(200, 'x');
        const std::string combining = "e\u0301\u0301\u0301\u0301\u0308\u0308" + std::string(200, 'y');
        const std::string controls = "a\tb\nc\rd\x01\x7f" + std::string(200, 'z');
        const std::string emoji = "\U0001F600\U0001F9D1\u200D\U0001F4BB" + std::string(200, 'w');
        s.procs = {{1, rtl, 10}, {2, combining, 20}, {3, controls, 30}, {4, emoji, 40}, {5, std::string(5000, 'L'), 50}};
        s.drives = {rtl, emoji, controls};
        s.sleepBlockers = {combining, controls, emoji, rtl};
        s.chip = controls;
    });
    for (const auto& [name, s] : cases) {
        for (bool eject : {false, true}) {
            const std::string what = name + (eject ? " with eject" : "");
            OrvaxActions actions;
            if (eject) actions.eject = [](std::string) {};
            const auto r = laidOut(s, xlSize, actions);
            for (const char* type : {"HUDHeader", "MiniGauges", "CoreMatrix", "ThermalCells", "NetGraph", "HUDFooter",
                                     "TraceGraph", "PowerCore", "ProcessList", "SleepGuard"}) {
                const auto* part = first(r.tree, type);
                ASSERT_NE(part, nullptr) << what << ": " << type;
                for (const auto* n : test::nodes(*part)) {
                    EXPECT_GE(n->frame.minX(), inset - eps) << what << ": " << type << " " << n->type;
                    EXPECT_LE(n->frame.maxX(), xlSize.width - inset + eps) << what << ": " << type << " " << n->type;
                    EXPECT_GE(n->frame.minY(), inset - eps) << what << ": " << type << " " << n->type;
                    EXPECT_LE(n->frame.maxY(), xlSize.height - inset + eps) << what << ": " << type << " " << n->type;
                }
            }
            // The drawn graphs stay in their frames too.
            for (const auto* item : test::itemsOf<ui::StrokeItem>(r.displayList)) {
                const ui::Rect b = std::get<ui::StrokeItem>(item->content).path.boundingBox();
                EXPECT_GE(b.minY(), 0) << what;
                EXPECT_LE(b.maxY(), xlSize.height) << what;
            }
        }
    }
}

}  // namespace
}  // namespace orvax
