/*
 * Tests how CoreMatrix turns a Snapshot's per-core list into labelled bar columns. It covers
 * numbering each kind separately, picking bar colours from load, keeping the row height when
 * empty, and folding many cores into no more than maxColumns columns. Cases are built by withCores
 * from a string of kinds and checked directly through columns(), label(), barColor(), groupSize()
 * and trailingNote(). They are then laid out to confirm what the placed tree shows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hud/HUD.hpp"
#include "instruments/CoreMatrix.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Render.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

Snapshot withCores(const std::string& kinds, double load = 0.5) {
    Snapshot s;
    // 'E' marks an efficiency core, and any other character makes a performance core; every core
    // gets the same load.
    for (char k : kinds) s.cores.push_back({.load = load, .isEfficiency = k == 'E'});
    return s;
}

std::vector<std::string> labels(const CoreMatrix& m) {
    std::vector<std::string> out;
    // Labels follow the order of columns(), so each folded column yields one label.
    for (const auto& c : m.columns()) out.push_back(CoreMatrix::label(c));
    return out;
}

// Each kind counts on its own, whichever comes first.
TEST(CoreMatrix, LabelsNumberEachKindByItsOwnCount) {
    struct Case {
        std::string kinds;
        std::vector<std::string> labels;
        const char* note;
    };
    // Each kind's numbers start at 1 wherever that kind first appears. The note gives the E count,
    // then the P count, zeros included.
    const Case cases[] = {
        {"EEEEEEPPPPP", {"E1", "E2", "E3", "E4", "E5", "E6", "P1", "P2", "P3", "P4", "P5"}, "E6 \u00b7 P5"},
        {"PPEE", {"P1", "P2", "E1", "E2"}, "E2 \u00b7 P2"},  // not P-1, P0, E3, E4
        {"PEPE", {"P1", "E1", "P2", "E2"}, "E2 \u00b7 P2"},
        {"EEE", {"E1", "E2", "E3"}, "E3 \u00b7 P0"},
        {"PPPP", {"P1", "P2", "P3", "P4"}, "E0 \u00b7 P4"},
        {"", {}, "E0 \u00b7 P0"},
    };
    for (const auto& c : cases) {
        const CoreMatrix m{.s = withCores(c.kinds), .barHeight = 30};
        EXPECT_EQ(labels(m), c.labels) << c.kinds;
        EXPECT_EQ(m.trailingNote(), c.note) << c.kinds;
        const auto r = ui::layout(m, {328, 200}, fixedPitch());
        // texts() walks in drawing order: the section title, then the note, then one label per
        // column.
        std::vector<std::string> shown = texts(r.tree);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0], "CORE MATRIX");
        EXPECT_EQ(shown[1], c.note);
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end()), c.labels);
    }
}

// The bar turns amber strictly above 0.9; the label keeps its kind's colour at 0.75.
TEST(CoreMatrix, BarAndLabelColours) {
    struct Case {
        double load;
        bool efficiency;
        ui::Color bar;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.9 keeps the kind colour and 0.91 turns amber, so the threshold is strictly greater than
    // 0.9. NaN and negative loads keep the kind colour.
    const Case cases[] = {
        {0.9, true, HUD::cyan},    {0.91, true, HUD::amber},    {0.9, false, HUD::violet},
        {0.91, false, HUD::amber}, {7, false, HUD::amber},      {nan, true, HUD::cyan},
        {-1, false, HUD::violet},
    };
    for (const auto& c : cases) {
        Snapshot s;
        s.cores = {{.load = c.load, .isEfficiency = c.efficiency}};
        const CoreMatrix m{.s = s, .barHeight = 30};
        // at(0) throws rather than reading past the end if columns() comes back empty.
        EXPECT_EQ(CoreMatrix::barColor(m.columns().at(0)), c.bar) << c.load;
        const auto r = ui::layout(m, {328, 200}, fixedPitch());
        const ui::Color base = c.efficiency ? HUD::cyan : HUD::violet;
        const auto* label = textItem(r.displayList, c.efficiency ? "E1" : "P1");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->style.font, ui::Font::system(7, ui::FontWeight::bold, ui::FontDesign::monospaced));
        // The label colour depends only on kind, at 0.75 opacity, whatever the load.
        EXPECT_EQ(*colorOf(label->fill), base.opacity(0.75)) << c.load;
        // Ten segments, the dim ones in the bar's colour.
        const auto bar = all(r.tree, "SegmentBar");
        ASSERT_EQ(bar.size(), 1u);
        EXPECT_NEAR(bar[0]->frame.height(), 30, 1e-9);
        EXPECT_EQ(all(*bar[0], "Rectangle").size(), 10u);
    }
}

TEST(CoreMatrix, EmptyRowKeepsItsHeight) {
    for (double barHeight : {30.0, 12.0}) {
        const auto r = ui::layout(CoreMatrix{.s = withCores(""), .barHeight = barHeight}, {328, 200}, fixedPitch());
        // The section's column: its header row, then the framed core row.
        const auto* column = all(r.tree, "VStack").at(0);
        ASSERT_EQ(column->children.size(), 2u);
        // The core row is framed to barHeight + 12 even with no cores: 42 for 30 and 24 for 12.
        EXPECT_EQ(column->children[1].frame.height(), barHeight + 12);
        EXPECT_TRUE(all(r.tree, "SegmentBar").empty());
    }
}

// Beyond 32 cores the columns fold, never mixing kinds unless the kinds alternate too often; the
// busiest core of a group gives its column's load; the row stays inside the panel.
TEST(CoreMatrix, ManyCoresFoldIntoColumnsThatFit) {
    struct Case {
        std::string kinds;
        std::size_t columns;
        std::size_t group;
    };
    auto repeat = [](const std::string& unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += unit;
        return s;
    };
    // Worked cases: 33 P cores in pairs give ceil(33 / 2) = 17 columns, and 16 E + 48 P in pairs
    // give 8 + 24 = 32. 500 P + 12 E need 32 + 1 columns at 16 but 30 + 1 = 31 at 17. 1 E + 511 P
    // give 1 + 31 = 32 at 17.
    const Case cases[] = {
        {repeat("P", 32), 32, 1},
        {repeat("P", 33), 17, 2},
        {repeat("E", 16) + repeat("P", 48), 32, 2},
        {repeat("P", 500) + repeat("E", 12), 31, 17},  // groups of 16 would need 32 + 1 columns
        {repeat("PE", 256), 32, 16},                        // 512 kind changes: groups mix kinds
        {repeat("E", 1) + repeat("P", 511), 32, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds.size());
        Snapshot s = withCores(c.kinds, 0.2);
        // One core in the middle is pushed above the amber threshold. Exactly one column turning
        // amber shows that a group takes its busiest core's load.
        s.cores[s.cores.size() / 2].load = 0.95;
        const CoreMatrix m{.s = s, .barHeight = 30};
        const auto columns = m.columns();
        EXPECT_LE(columns.size(), CoreMatrix::maxColumns);
        EXPECT_EQ(columns.size(), c.columns);
        EXPECT_EQ(m.groupSize(), c.group);
        std::size_t cores = 0, amber = 0;
        for (const auto& col : columns) {
            cores += col.count;
            amber += CoreMatrix::barColor(col) == HUD::amber;
            if (col.count > 1) {
                // Folded columns drop the number and show only the kind letter.
                EXPECT_EQ(CoreMatrix::label(col), col.isEfficiency ? "E" : "P");
            }
        }
        EXPECT_EQ(cores, c.kinds.size());
        EXPECT_EQ(amber, 1u);
        EXPECT_EQ(m.trailingNote(), HUD::coreCounts(s.eCores(), static_cast<std::int64_t>(s.cores.size()) - s.eCores()));

        // Uses the real default measurer, so the fit check reflects actual glyph widths rather
        // than fixed pitch.
        const auto r = ui::layout(m, {328, 200}, ui::defaultTextMeasurer());
        const ui::Rect panel = r.tree.frame;
        EXPECT_EQ(panel.width(), 328);
        // Every placed node, not just the columns, must lie within the 328-point panel, allowing
        // for rounding.
        for (const ui::PlacedNode* n : nodes(r.tree)) {
            EXPECT_GE(n->frame.minX(), panel.minX() - 1e-9) << n->type;
            EXPECT_LE(n->frame.maxX(), panel.maxX() + 1e-9) << n->type;
        }
    }
}

TEST(CoreMatrix, PureFoldingKeepsKinds) {
    Snapshot s = withCores(std::string(500, 'P') + std::string(12, 'E'));
    const auto columns = CoreMatrix{.s = s, .barHeight = 30}.columns();
    ASSERT_FALSE(columns.empty());
    EXPECT_TRUE(columns.back().isEfficiency);
    // The 12 E cores fit in one group of 17, so they form a single column numbered 1 after the
    // thirty P columns.
    EXPECT_EQ(columns.back().count, 12u);
    EXPECT_EQ(columns.back().number, 1);
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) EXPECT_FALSE(columns[i].isEfficiency);
}

}  // namespace
}  // namespace orvax
