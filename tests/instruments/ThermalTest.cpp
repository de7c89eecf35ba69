/*
 * Tests for the two temperature views. The colour scales and the bar fraction are called directly
 * as static helpers of the cells view. The cells view is laid out to check the header state text,
 * the four equal cells, the value styles and the bars. The compact stack is laid out to check its
 * three rows, colours and column spacing. Snapshots come from a helper that sets only the
 * temperature fields and the thermal state.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hud/HUD.hpp"
#include "instruments/ThermalCells.hpp"
#include "instruments/ThermalStack.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Thermal, ColourScalesAndBarFraction) {
    struct Case {
        double t;
        ui::Color scale, battery;
        double bar;
    };
    // The general scale is green below 55, cyan below 75, amber below 90 and red from 90. The
    // battery scale is green below 40 and amber from 40. NaN falls in the lowest band of both
    // scales. barFraction is (t − 25) / 80 clamped to [0, 1], so 45 gives 20 / 80 = 0.25 and
    // anything from 105 up gives 1.
    const Case cases[] = {
        {0, HUD::green, HUD::green, 0},       {-5, HUD::green, HUD::green, 0},
        {nan, HUD::green, HUD::green, 0},     {25, HUD::green, HUD::green, 0},
        {39.9, HUD::green, HUD::green, 14.9 / 80}, {40, HUD::green, HUD::amber, 15.0 / 80},
        {45, HUD::green, HUD::amber, 0.25},   {54.6, HUD::green, HUD::amber, 29.6 / 80},
        {55, HUD::cyan, HUD::amber, 0.375},   {65, HUD::cyan, HUD::amber, 0.5},
        {74.9, HUD::cyan, HUD::amber, 49.9 / 80}, {75, HUD::amber, HUD::amber, 0.625},
        {90, HUD::red, HUD::amber, 65.0 / 80}, {95, HUD::red, HUD::amber, 70.0 / 80},
        {105, HUD::red, HUD::amber, 1},       {130, HUD::red, HUD::amber, 1},
        {inf, HUD::red, HUD::amber, 1},       {-inf, HUD::green, HUD::green, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThermalCells::temperatureColor(c.t), c.scale) << c.t;
        EXPECT_EQ(ThermalCells::batteryColor(c.t), c.battery) << c.t;
        EXPECT_DOUBLE_EQ(ThermalCells::barFraction(c.t), c.bar) << c.t;
    }
}

// The state defaults to 0, which the state test shows reads "NOMINAL".
Snapshot temps(double cpu, double peak, double ssd, double battery, std::int64_t state = 0) {
    Snapshot s;
    s.cpuTemp = cpu;
    s.cpuTempMax = peak;
    s.ssdTemp = ssd;
    s.batteryTemp = battery;
    s.thermalState = state;
    return s;
}

// Four equal cells under the section header; each value in its colour boosted by 2^0.9 with a
// 2^0.6 glow, and a filled bar w × f wide on a full-width track.
TEST(ThermalCells, CellsShowTextColourAndBar) {
    // CPU 54.6 rounds to "55°" but colours green, peak 90 is red, and SSD −3 shows "--". The
    // battery value of 40 uses the battery scale, so it is amber. State 2 reads "⚠ SERIOUS".
    const auto r = ui::layout(ThermalCells{.s = temps(54.6, 90, -3, 40, 2)}, {328, 100}, fixedPitch());
    EXPECT_EQ(texts(r.tree), (std::vector<std::string>{"THERMAL", "\u26a0 SERIOUS", "CPU AVG", "55\u00b0", "CPU PEAK",
                                                       "90\u00b0", "SSD", "--", "BATTERY", "40\u00b0"}));
    const ui::Color colours[] = {HUD::green, HUD::red, HUD::green, HUD::amber};
    // Each bar fraction follows (t − 25) / 80; −3 clamps to 0.
    const double fractions[] = {29.6 / 80, 65.0 / 80, 0, 15.0 / 80};
    const auto readers = all(r.tree, "GeometryReader");
    ASSERT_EQ(readers.size(), 4u);
    // Each "overlay" node is one whole cell, including its padding and background.
    const auto cells = all(r.tree, "overlay");
    ASSERT_EQ(cells.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(cells[i]->frame.width(), cells[0]->frame.width(), 1e-9);
        if (i) {
            EXPECT_NEAR(cells[i]->frame.minX() - cells[i - 1]->frame.maxX(), 6, 1e-9);
        }
        // The second Text in a cell is the value; the first is its caption.
        const auto& value = *all(*cells[i], "Text").at(1);
        const auto* item = textDisplayItem(r.displayList, *value.text);
        ASSERT_NE(item, nullptr);
        const auto& text = std::get<ui::TextItem>(item->content);
        EXPECT_EQ(text.style.font, ui::Font::system(15, ui::FontWeight::bold, ui::FontDesign::monospaced));
        EXPECT_EQ(*colorOf(text.fill), ui::boost(colours[i], 1.866066f));
        ASSERT_EQ(item->shadows.size(), 1u);
        EXPECT_EQ(item->shadows[0].color, ui::boost(colours[i], 1.5157166f));
        EXPECT_EQ(item->shadows[0].radius, 4);

        const auto bars = all(*readers[i], "Rectangle");
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0]->frame.height(), 2);
        // The filled bar shares the track's left edge and is the track width times the fraction.
        EXPECT_NEAR(bars[1]->frame.width(), bars[0]->frame.width() * fractions[i], 1e-9);
        EXPECT_EQ(bars[1]->frame.minX(), bars[0]->frame.minX());
        // The caption, the value and the bar inside 6 points of padding.
        EXPECT_NEAR(bars[0]->frame.minX(), cells[i]->frame.minX() + 6, 1e-9);
        EXPECT_NEAR(bars[0]->frame.maxY(), cells[i]->frame.maxY() - 6, 1e-9);
    }
}

TEST(ThermalCells, ThermalStateClampsIntoItsFourTexts) {
    // States below 0 read "NOMINAL" and states above 3 read "⚠ CRITICAL", down to the int64
    // minimum.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-1, "NOMINAL"}, {0, "NOMINAL"}, {1, "FAIR"}, {3, "\u26a0 CRITICAL"}, {9, "\u26a0 CRITICAL"},
        {std::numeric_limits<std::int64_t>::min(), "NOMINAL"}};
    for (const auto& [state, text] : cases) {
        const auto r = ui::layout(ThermalCells{.s = temps(50, 50, 50, 30, state)}, {328, 100}, fixedPitch());
        EXPECT_EQ(texts(r.tree).at(1), text) << state;
    }
}

TEST(ThermalStack, ThreeRowsWithTheirOwnScales) {
    struct Case {
        Snapshot s;
        std::vector<std::string> shown;
        std::vector<ui::Color> colours;
    };
    // CPU and SSD use the general scale while BAT uses the battery scale: 95 is red on the first
    // but amber here. Values that are zero, negative or NaN show "--" in green. The peak
    // temperature is not shown in this view.
    const Case cases[] = {
        {temps(55, 99, 45, 37), {"CPU", "55\u00b0", "SSD", "45\u00b0", "BAT", "37\u00b0"},
         {HUD::cyan, HUD::green, HUD::green}},
        {temps(0, 0, 75, 95), {"CPU", "--", "SSD", "75\u00b0", "BAT", "95\u00b0"}, {HUD::green, HUD::amber, HUD::amber}},
        {temps(-4, 0, 90, nan), {"CPU", "--", "SSD", "90\u00b0", "BAT", "--"}, {HUD::green, HUD::red, HUD::green}},
    };
    for (const auto& c : cases) {
        // A narrow 66-point width is enough for the 24-point caption column, the 6-point gap and
        // the value.
        const auto r = ui::layout(ThermalStack{.s = c.s}, {66, 100}, fixedPitch());
        ASSERT_EQ(texts(r.tree), c.shown);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* caption = textItem(r.displayList, c.shown[2 * i]);
            EXPECT_EQ(caption->style.font, ui::Font::system(8, ui::FontWeight::bold, ui::FontDesign::monospaced));
            EXPECT_EQ(*colorOf(caption->fill), HUD::dim);
            const auto* value = textItem(r.displayList, c.shown[2 * i + 1]);
            EXPECT_EQ(value->style.font, ui::Font::system(13, ui::FontWeight::bold, ui::FontDesign::monospaced));
            EXPECT_EQ(*colorOf(value->fill), ui::boost(c.colours[i], 1.866066f)) << c.shown[2 * i];
        }
        // Captions in a 24-point leading column, values 6 points after it, rows 5 apart.
        const auto rows = all(r.tree, "HStack");
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& caption = rows[i]->children.at(0);
            EXPECT_EQ(caption.frame.width(), 24);
            EXPECT_EQ(caption.children.at(0).frame.minX(), caption.frame.minX());
            EXPECT_EQ(rows[i]->children.at(1).frame.minX(), caption.frame.maxX() + 6);
            if (i) {
                EXPECT_NEAR(rows[i]->frame.minY() - rows[i - 1]->frame.maxY(), 5, 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace orvax
