/*
 * Tests for the battery panel. The static helpers status, levelColor, flowColor and healthColor
 * are called directly on a battery record. The view is laid out with and without its statistics
 * row and then inspected through the placed tree and display list. The checks cover the status
 * precedence, the shared level colour of the percentage and the twenty cells, the horizontal
 * layout of the cells, and the four equal statistic columns.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hud/HUD.hpp"
#include "instruments/PowerCore.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

using Battery = Snapshot::Battery;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Parameters are taken in a different order from the designated initialisers, which follow the
// field declaration order.
Battery battery(std::int64_t percent, bool charging, bool onAC, bool full, std::int64_t minutes = 0,
                std::int64_t adapterW = 0) {
    return {.percent = percent, .timeRemaining = minutes, .adapterW = adapterW, .charging = charging, .onAC = onAC, .full = full};
}

// The cases show the precedence: full wins over everything and always reads "FULL · AC", even off
// AC. Charging comes next and always shows the adapter watts, including 0 and negative values. On
// AC without charging gives "AC · HOLD"; anything else is "DISCHARGE". The remaining time is
// appended as h:mm only for minutes from 1 to 5999: 125 gives "2:05", 5999 gives "99:59", and 0,
// −1, 6000 or the int64 maximum drop it.
TEST(PowerCore, StatusInOrderOfPrecedence) {
    struct Case {
        Battery b;
        std::string status;
    };
    const Case cases[] = {
        {battery(90, true, true, true, 30, 68), "FULL \u00b7 AC"},
        {battery(90, false, false, true, 30), "FULL \u00b7 AC"},
        {battery(74, true, true, false, 60, 68), "CHARGING \u00b7 68W \u00b7 1:00"},
        {battery(74, true, true, false, 0, 68), "CHARGING \u00b7 68W"},
        {battery(74, true, false, false, 0, 0), "CHARGING \u00b7 0W"},
        {battery(74, true, true, false, 5999, -5), "CHARGING \u00b7 -5W \u00b7 99:59"},
        {battery(5, false, true, false, 60), "AC \u00b7 HOLD"},
        {battery(50, false, false, false, 125), "DISCHARGE \u00b7 2:05"},
        {battery(50, false, false, false, 6000), "DISCHARGE"},
        {battery(50, false, false, false, -1), "DISCHARGE"},
        {battery(50, false, false, false, std::numeric_limits<std::int64_t>::max()), "DISCHARGE"},
    };
    for (const auto& c : cases) EXPECT_EQ(PowerCore::status(c.b), c.status);
}

// The percentage and the cells share the level colour; twenty cells, lit by truncation.
TEST(PowerCore, LevelColourPercentAndCells) {
    struct Case {
        std::int64_t percent;
        bool onAC;
        ui::Color level;
        int lit;
    };
    // Above 30 % is green, 16–30 % amber and 15 % or less red; on AC the colour is green at any
    // level. Lit cells are percent × 20 / 100 truncated and bounded to 0–20: for example 74 gives
    // 14.8, so 14 cells, and 130 gives 20.
    const Case cases[] = {
        {31, false, HUD::green, 6}, {30, false, HUD::amber, 6}, {16, false, HUD::amber, 3},
        {15, false, HUD::red, 3},   {0, false, HUD::red, 0},    {-20, false, HUD::red, 0},
        {5, true, HUD::green, 1},   {74, true, HUD::green, 14}, {4, true, HUD::green, 0},
        {130, false, HUD::green, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        Snapshot s;
        s.battery = battery(c.percent, false, c.onAC, false);
        EXPECT_EQ(PowerCore::levelColor(s.battery), c.level);
        // Statistics are hidden so that the only fill items are the twenty cells.
        const auto r = ui::layout(PowerCore{.s = s, .showStats = false}, {328, 100}, fixedPitch());
        const std::string pct = std::to_string(c.percent) + "%";
        const auto* item = textDisplayItem(r.displayList, pct);
        ASSERT_NE(item, nullptr);
        const auto& text = std::get<ui::TextItem>(item->content);
        EXPECT_EQ(text.style.font, ui::Font::system(22, ui::FontWeight::heavy, ui::FontDesign::monospaced));
        EXPECT_EQ(*colorOf(text.fill), ui::boost(c.level, 1.866066f));
        ASSERT_EQ(item->shadows.size(), 1u);
        EXPECT_EQ(item->shadows[0].color, ui::boost(c.level, 1.7411011f));
        EXPECT_EQ(item->shadows[0].radius, 6);

        const auto cells = all(r.tree, "BatteryCells");
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0]->frame.height(), 16);
        // Every cell must be either lit (boosted level colour) or dim (level colour at 0.12); the
        // sum of 20 proves no cell has another colour.
        int lit = 0, dim = 0;
        for (const auto* fill : itemsOf<ui::FillItem>(r.displayList)) {
            const ui::Color colour = *colorOf(std::get<ui::FillItem>(fill->content).style);
            lit += colour == ui::boost(c.level, 1.866066f);
            dim += colour == c.level.opacity(0.12);
        }
        EXPECT_EQ(lit, c.lit);
        EXPECT_EQ(lit + dim, 20);
        // The percentage's 64-point column, then 10 points, then the cells to the row's end.
        const auto* row = all(r.tree, "HStack").at(1);
        EXPECT_NEAR(cells[0]->frame.minX(), row->frame.minX() + 64 + 10, 1e-9);
        EXPECT_NEAR(cells[0]->frame.maxX(), 328, 1e-9);
    }
}

// FLOW is signed watts to one decimal, green when not below zero. SYSTEM is systemLoadW. HEALTH is
// a rounded percentage, or "--" when health is not above 0, and is green from 0.8 upward. CYCLES
// is printed as-is, negatives included.
TEST(PowerCore, StatisticsOnlyWhenAsked) {
    struct Case {
        double watts, health;
        std::int64_t cycles;
        std::vector<std::string> values;
        ui::Color flow, healthColour;
    };
    // For example, 0.794 rounds to "79%" but is still below 0.8, so it is amber. NaN watts print
    // "+nanW" and count as below zero for the colour; −0.0 keeps its sign in the text but stays
    // green.
    const Case cases[] = {
        {40, 0.9, 459, {"+40.0W", "26.0W", "90%", "459"}, HUD::green, HUD::green},
        {0, 0.8, 0, {"+0.0W", "26.0W", "80%", "0"}, HUD::green, HUD::green},
        {-12.34, 0.794, -3, {"-12.3W", "26.0W", "79%", "-3"}, HUD::amber, HUD::amber},
        {nan, 0, 1, {"+nanW", "26.0W", "--", "1"}, HUD::amber, HUD::amber},
        {1e6, 1.3, 1, {"+1000000.0W", "26.0W", "130%", "1"}, HUD::green, HUD::green},
        {-0.0, -1, 1, {"-0.0W", "26.0W", "--", "1"}, HUD::green, HUD::amber},  // -0 is not below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values[0]);
        Snapshot s;
        s.battery = {.percent = 74, .cycles = c.cycles, .health = c.health, .watts = c.watts, .systemLoadW = 26};
        EXPECT_EQ(PowerCore::flowColor(s.battery), c.flow);
        EXPECT_EQ(PowerCore::healthColor(s.battery), c.healthColour);

        const auto bare = ui::layout(PowerCore{.s = s, .showStats = false}, {328, 100}, fixedPitch());
        // Without statistics only the header, the status and the percentage remain.
        EXPECT_EQ(texts(bare.tree), (std::vector<std::string>{"POWER CORE", "DISCHARGE", "74%"}));

        const auto r = ui::layout(PowerCore{.s = s, .showStats = true}, {328, 100}, fixedPitch());
        const std::vector<std::string> shown = texts(r.tree);
        // The three base texts plus a label and a value for each of the four statistics give 11.
        ASSERT_EQ(shown.size(), 11u);
        const char* labels[] = {"FLOW", "SYSTEM", "HEALTH", "CYCLES"};
        const ui::Color colours[] = {c.flow, HUD::text, c.healthColour, HUD::text};
        // The last HStack is the statistics row; each child is one column.
        const auto stats = all(r.tree, "HStack").back()->children;
        ASSERT_EQ(stats.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(shown[3 + 2 * i], labels[i]);
            EXPECT_EQ(shown[4 + 2 * i], c.values[i]);
            const auto* value = textItem(r.displayList, c.values[i]);
            EXPECT_EQ(value->style.font, ui::Font::system(11, ui::FontWeight::semibold, ui::FontDesign::monospaced));
            EXPECT_EQ(*colorOf(value->fill), colours[i]) << labels[i];
            // Equal quarters, each statistic at the left of its own.
            EXPECT_NEAR(stats[i].frame.width(), 328.0 / 4, 1e-9);
            EXPECT_EQ(firstWithText(stats[i], labels[i])->frame.minX(), stats[i].frame.minX());
        }
    }
}

}  // namespace
}  // namespace orvax
