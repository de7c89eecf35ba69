/*
 * Checks how SegmentBar and BatteryCells turn a value into a count of lit segments and then draw
 * it. Each case compares litCount() with the expected number, lays the view out with the
 * fixed-pitch measurer, and reads the drawn fills back as a string through pattern(). SegmentBar
 * rounds up and lights from the bottom, while BatteryCells truncates and lights from the left.
 * Both clamp out-of-range input and cap absurd counts at their max constants.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "hud/BatteryCells.hpp"
#include "hud/HUD.hpp"
#include "hud/SegmentBar.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

// The drawn rectangles as '#' (lit: the colour boosted by 2^0.9) and '.' (dim: the given
// opacity), ordered by `key` of their bounds; anything else is '?'.
template <class Key>
std::string pattern(const ui::DisplayList& list, ui::Color color, double dimOpacity, Key key) {
    // Each fill becomes a (position, mark) pair, and sorting the pairs orders them by position
    // first. With minY keys the string reads top to bottom; with minX keys it reads left to right.
    std::vector<std::pair<double, char>> cells;
    for (const auto* item : itemsOf<ui::FillItem>(list)) {
        const auto& fill = std::get<ui::FillItem>(item->content);
        // Dereferenced without a check, so every fill in these strips must be a flat colour, not a
        // gradient.
        const ui::Color c = *colorOf(fill.style);
        const char mark = c == ui::boost(color, 1.866066f) ? '#' : c == color.opacity(dimOpacity) ? '.' : '?';
        cells.emplace_back(key(fill.path.boundingBox()), mark);
    }
    std::sort(cells.begin(), cells.end());
    std::string out;
    for (const auto& c : cells) out += c.second;
    return out;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SegmentBar, LightsTheBottomSegmentsRoundingUp) {
    struct Case {
        double value;
        std::int64_t lit;
        const char* topToBottom;
    };
    // Values round up: 0.01 of ten segments still lights one, and 0.51 gives 5.1, which lights
    // six. 0.7 must light exactly seven, not eight. Negative and NaN values light none, and
    // anything at or above 1, infinity included, lights all ten.
    const Case cases[] = {
        {0, 0, ".........."},    {0.01, 1, ".........#"}, {0.5, 5, ".....#####"},
        {0.51, 6, "....######"}, {1, 10, "##########"},   {1.7, 10, "##########"},
        {-0.3, 0, ".........."}, {nan, 0, ".........."},  {std::numeric_limits<double>::infinity(), 10, "##########"},
        {0.7, 7, "...#######"},
    };
    for (const auto& c : cases) {
        const SegmentBar bar{.value = c.value, .segments = 10, .color = HUD::cyan};
        EXPECT_EQ(bar.litCount(), c.lit) << c.value;
        const auto r = ui::layout(bar, {6, 58}, fixedPitch());
        EXPECT_EQ(pattern(r.displayList, HUD::cyan, 0.1, [](ui::Rect b) { return b.minY(); }), c.topToBottom) << c.value;
    }
}

TEST(SegmentBar, SegmentsShareTheOfferedSpaceWithTwoPointGaps) {
    const auto r = ui::layout(SegmentBar{.value = 0.3, .segments = 10, .color = HUD::green}, {6, 58}, fixedPitch());
    const auto rects = all(r.tree, "Rectangle");
    ASSERT_EQ(rects.size(), 10u);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // The pitch is one segment plus one gap, and 10 * 4 + 9 * 2 = 58. So segment i starts at y
        // = 6i and is 4 high across the full 6-point width.
        EXPECT_EQ(rects[i]->frame, (ui::Rect{{0, 6.0 * static_cast<double>(i)}, {6, 4}})) << i;
    }
}

TEST(BatteryCells, LightsTheLeftCellsTruncating) {
    struct Case {
        std::int64_t percent, lit;
    };
    // Percentages truncate: 74% of 20 is 14.8 and lights 14, 4% gives 0.8 and lights none, and 5%
    // gives exactly 1. Percentages outside 0...100, the int64 extremes included, clamp to 0 or 20.
    const Case cases[] = {
        {74, 14}, {4, 0}, {5, 1}, {100, 20}, {130, 20}, {-20, 0}, {0, 0},
        {std::numeric_limits<std::int64_t>::max(), 20}, {std::numeric_limits<std::int64_t>::min(), 0},
    };
    for (const auto& c : cases) {
        const BatteryCells cells{.percent = c.percent, .color = HUD::green, .count = 20};
        EXPECT_EQ(cells.litCount(), c.lit) << c.percent;
        const auto r = ui::layout(cells, {98, 8}, fixedPitch());
        // The expected string holds the lit cells first (leftmost), then the dim remainder, always
        // 20 marks in all.
        const std::string want = std::string(static_cast<std::size_t>(c.lit), '#') + std::string(static_cast<std::size_t>(20 - c.lit), '.');
        EXPECT_EQ(pattern(r.displayList, HUD::green, 0.12, [](ui::Rect b) { return b.minX(); }), want) << c.percent;
    }
}

TEST(Strips, EmptyOrNegativeCountsDrawNothingAndHugeOnesAreCapped) {
    // Zero, negative and the most negative count all give an empty display list for either strip.
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_TRUE(ui::layout(SegmentBar{.value = 0.5, .segments = n, .color = HUD::cyan}, {6, 40}, fixedPitch()).displayList.items.empty()) << n;
        EXPECT_TRUE(ui::layout(BatteryCells{.percent = 50, .color = HUD::cyan, .count = n}, {40, 6}, fixedPitch()).displayList.items.empty()) << n;
    }
    const SegmentBar bar{.value = 1, .segments = std::numeric_limits<std::int64_t>::max(), .color = HUD::cyan};
    EXPECT_EQ(bar.shownSegments(), SegmentBar::maxSegments);
    EXPECT_EQ(bar.litCount(), SegmentBar::maxSegments);
    EXPECT_EQ(itemsOf<ui::FillItem>(ui::layout(bar, {6, 40}, fixedPitch()).displayList).size(),
              static_cast<std::size_t>(SegmentBar::maxSegments));
    // 1 << 30 cells exceed the cap, and at 50% half of the capped count lights, so the percentage
    // is applied after capping.
    const BatteryCells cells{.percent = 50, .color = HUD::cyan, .count = 1 << 30};
    EXPECT_EQ(cells.shownCells(), BatteryCells::maxCells);
    EXPECT_EQ(cells.litCount(), BatteryCells::maxCells / 2);
}

}  // namespace
}  // namespace orvax
