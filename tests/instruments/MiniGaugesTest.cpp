/*
 * Tests for the small ring gauge and its three-gauge stack. Each case either calls the gauge's own
 * helpers (fill, percent text, memory colour) or lays the view out with the fixed-pitch text
 * measurer and reads the placed tree and display list. The checks cover which texts appear in
 * order, the stroke and text styles, the arc geometry and the vertical spacing. Snapshots are
 * built by a local helper that sets only the fields the gauges read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "hud/HUD.hpp"
#include "instruments/MiniGauge.hpp"
#include "instruments/MiniGauges.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

// Shared non-finite inputs for the edge cases below.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// fill() is the value clamped to [0, 1], with NaN treated as 0. percentText() is value × 100
// rounded half away from zero, left unclamped, and shown as "--" when the product is not finite or
// does not fit in a signed 64-bit integer.
TEST(MiniGauge, FillClampsThePercentDoesNot) {
    struct Case {
        double value, fill;
        const char* percent;
    };
    // For example, 0.125 × 100 = 12.5 rounds to "13" and −0.125 to "−13", while 1.3 fills fully
    // but reads "130". 9.2e16 × 100 = 9.2e18 still fits under 2^63 ≈ 9.22e18, so it prints in
    // full.
    const Case cases[] = {
        {0, 0, "0"},        {0.5, 0.5, "50"},     {0.125, 0.125, "13"},  // half away from zero
        {1.3, 1, "130"},    {-0.2, 0, "-20"},     {-0.125, 0, "-13"},
        {nan, 0, "--"},     {inf, 1, "--"},       {-inf, 0, "--"},
        {9.3e16, 1, "--"},  // beyond 2^63 after × 100
        {9.2e16, 1, "9200000000000000000"},
    };
    for (const auto& c : cases) {
        const MiniGauge g{.label = "GPU", .value = c.value, .detail = "d", .color = HUD::violet, .diameter = 30};
        EXPECT_EQ(g.fill(), c.fill) << c.value;
        EXPECT_EQ(g.percentText(), c.percent) << c.value;
    }
}

// The ring: a 4-point track of the colour at 0.15, then the boosted arc with round caps and a
// glow, trimmed to the fill; the percent inside in diameter × 0.27 bold type; the label boosted
// beside it and the detail dim below.
TEST(MiniGauge, DrawsTrackArcPercentAndCaptions) {
    // The 0.0 pass checks that the value arc is omitted entirely rather than drawn with zero
    // length.
    for (double value : {0.5, 0.0}) {
        const MiniGauge g{.label = "MEM", .value = value, .detail = "14.9/18G", .color = HUD::green, .diameter = 34};
        // A 200 × 40 proposal leaves room for the ring and its captions side by side; fixedPitch()
        // makes text widths predictable.
        const auto r = ui::layout(g, {200, 40}, fixedPitch());
        EXPECT_EQ(texts(r.tree), (std::vector<std::string>{value > 0 ? "50" : "0", "MEM", "14.9/18G"}));
        const auto circles = all(r.tree, "Circle");
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_EQ(circles[0]->frame.size, (ui::Size{34, 34}));

        const auto strokes = itemsOf<ui::StrokeItem>(r.displayList);
        ASSERT_EQ(strokes.size(), value > 0 ? 2u : 1u) << "an empty arc draws nothing";
        const auto& track = std::get<ui::StrokeItem>(strokes[0]->content);
        EXPECT_EQ(*colorOf(track.style), HUD::green.opacity(0.15));
        EXPECT_EQ(track.stroke.lineWidth, 4);
        EXPECT_EQ(track.stroke.lineCap, ui::LineCap::butt);
        if (value > 0) {
            const auto& arc = std::get<ui::StrokeItem>(strokes[1]->content);
            EXPECT_EQ(*colorOf(arc.style), ui::boost(HUD::green, 2.0f));
            EXPECT_EQ(arc.stroke.lineCap, ui::LineCap::round);
            ASSERT_EQ(strokes[1]->shadows.size(), 1u);
            EXPECT_EQ(strokes[1]->shadows[0].color, ui::boost(HUD::green, 1.7411011f));
            EXPECT_EQ(strokes[1]->shadows[0].radius, 4);
            // Half an arc from 12 o'clock clockwise lies right of the centre line.
            const ui::Rect box = arc.path.boundingBox();
            // Starts at +inf so the smaller transformed x of the two bounding-box corners wins.
            double minX = inf;
            for (ui::Point p : {box.origin, ui::Point{box.maxX(), box.maxY()}})
                minX = std::min(minX, strokes[1]->transform.apply(p).x);
            // A clockwise half-turn from 12 o'clock ends at 6 o'clock, so its leftmost point sits
            // exactly on the circle's vertical centre line.
            EXPECT_NEAR(minX, circles[0]->frame.midX(), 1e-6);
        }
        const auto* pct = textItem(r.displayList, value > 0 ? "50" : "0");
        ASSERT_NE(pct, nullptr);
        EXPECT_EQ(pct->style.font, ui::Font::system(34 * 0.27, ui::FontWeight::bold, ui::FontDesign::monospaced));
        EXPECT_EQ(*colorOf(pct->fill), HUD::text);
        const auto* label = textItem(r.displayList, "MEM");
        EXPECT_EQ(label->style.font, ui::Font::system(9.5, ui::FontWeight::heavy, ui::FontDesign::monospaced));
        EXPECT_EQ(label->style.tracking, 1.8);
        EXPECT_EQ(*colorOf(label->fill), ui::boost(HUD::green, 1.7411011f));
        const auto* detail = textItem(r.displayList, "14.9/18G");
        EXPECT_EQ(detail->style.font, ui::Font::system(8, ui::FontWeight::medium, ui::FontDesign::monospaced));
        EXPECT_EQ(*colorOf(detail->fill), HUD::dim);
    }
}

// Builds a snapshot with only the GPU, memory and disk fields set; every other field keeps its
// default.
Snapshot gauges(double gpu, std::int64_t gpuCores, double used, double total, std::int64_t pressure, double free,
                double capacity) {
    Snapshot s;
    s.gpu = gpu;
    s.gpuCores = gpuCores;
    s.memUsedGB = used;
    s.memTotalGB = total;
    s.memPressure = pressure;
    s.diskFreeGB = free;
    s.diskTotalGB = capacity;
    return s;
}

// What the three gauges show, read off the laid-out tree: percent, label and detail of each.
TEST(MiniGauges, TextsAndMemoryColourFromTheSnapshot) {
    struct Case {
        Snapshot s;
        std::vector<std::string> shown;
        ui::Color memory;
    };
    // Worked values: 14.94 / 18 = 0.83 gives "83", and (494 − 24.4) / 494 ≈ 0.95 gives "95". A
    // zero or negative total gives "0" instead of dividing. Free space above capacity goes
    // negative: (500 − 600) / 500 gives "−20". Zero or negative cores show "GPU" instead of
    // "N-CORE". Pressure 0 and 1 map to green, 2 and 3 to amber, and 4 and above to red.
    const Case cases[] = {
        {gauges(0.31, 14, 14.94, 18, 1, 24.4, 494),
         {"31", "GPU", "14-CORE", "83", "MEM", "14.9/18G", "95", "SSD", "24G FREE"}, HUD::green},
        {gauges(0, 0, 4, 0, 2, 10, 0), {"0", "GPU", "GPU", "0", "MEM", "4.0/0G", "0", "SSD", "10G FREE"}, HUD::amber},
        {gauges(1.3, -1, 20, 16, 3, 600, 500),
         {"130", "GPU", "GPU", "125", "MEM", "20.0/16G", "-20", "SSD", "600G FREE"}, HUD::amber},
        {gauges(-0.2, 10, 8, 16, 4, 0, 100), {"-20", "GPU", "10-CORE", "50", "MEM", "8.0/16G", "100", "SSD", "0G FREE"},
         HUD::red},
        {gauges(nan, 1, nan, 16, 0, nan, 1), {"--", "GPU", "1-CORE", "--", "MEM", "nan/16G", "--", "SSD", "nanG FREE"},
         HUD::green},
        {gauges(0.5, 8, 4, -16, 7, 1, -5), {"50", "GPU", "8-CORE", "0", "MEM", "4.0/-16G", "0", "SSD", "1G FREE"},
         HUD::red},
    };
    for (const auto& c : cases) {
        const MiniGauges g{.s = c.s, .diameter = 30};
        const auto r = ui::layout(g, {200, 200}, fixedPitch());
        EXPECT_EQ(texts(r.tree), c.shown);
        EXPECT_EQ(g.memoryColor(), c.memory) << c.s.memPressure;
        // Only the MEM label follows the snapshot; GPU and SSD labels keep fixed violet and cyan.
        EXPECT_EQ(*colorOf(textItem(r.displayList, "MEM")->fill), ui::boost(c.memory, 1.7411011f));
        EXPECT_EQ(*colorOf(textItem(r.displayList, "GPU")->fill), ui::boost(HUD::violet, 1.7411011f));
        EXPECT_EQ(*colorOf(textItem(r.displayList, "SSD")->fill), ui::boost(HUD::cyan, 1.7411011f));
    }
}

// Each of the three rows is exactly one diameter tall. The gap between a row's bottom and the next
// row's top is 0.2 × diameter, for example 6 points at 30 and 6.8 at 34.
TEST(MiniGauges, StackedAFifthOfTheDiameterApart) {
    for (double d : {30.0, 34.0}) {
        const auto r = ui::layout(MiniGauges{.s = gauges(0.3, 1, 1, 2, 1, 1, 2), .diameter = d}, {200, 300}, fixedPitch());
        const auto rows = all(r.tree, "MiniGauge");
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i]->frame.height(), d);
            if (i) {
                EXPECT_NEAR(rows[i]->frame.minY() - rows[i - 1]->frame.maxY(), 0.2 * d, 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace orvax
