/*
 * Lays out the HUD's decorative views with the fixed-pitch measurer and checks both the placed
 * tree and the display list they produce. These views are the panel outline, corner brackets,
 * backdrop, section header and pulse dot. Geometry is checked through node frames and path points,
 * and styling through the fill, stroke and shadow values of each drawn item. The section tests
 * share layoutSection, which builds a section around a 20-point filler so the tick, rule and
 * content can be found by drawing order.
 */
#include <gtest/gtest.h>

#include <string>

#include "hud/CornerFrame.hpp"
#include "hud/GridLines.hpp"
#include "hud/HUD.hpp"
#include "hud/HUDBackdrop.hpp"
#include "hud/HUDSection.hpp"
#include "hud/HUDShape.hpp"
#include "hud/PulseDot.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

// Shorthand that builds a rect from an origin and a size, for comparing frames.
ui::Rect rect(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

// The panel shapes are ordinary toolkit shapes: named in the inspector, drawn with the path they
// build for the frame they are given.
TEST(PanelShapes, StrokeAsToolkitShapes) {
    const ui::View frame = ui::ZStack({
        ui::Shape(HUDShape{.chamfer = 14}).stroke(HUD::cyan.opacity(0.22), 1),
        ui::Shape(CornerFrame{.chamfer = 14, .length = 26}).stroke(ui::boost(HUD::cyan, 2), 2),
    });
    // Padding of 6 inside 170 x 120 leaves a 158 x 108 frame at (6, 6), and the path points below
    // are derived from that frame.
    const auto r = ui::layout(frame.padding(6), {170, 120}, fixedPitch());
    ASSERT_EQ(all(r.tree, "HUDShape").size(), 1u);
    ASSERT_EQ(all(r.tree, "CornerFrame").size(), 1u);
    EXPECT_EQ(all(r.tree, "HUDShape")[0]->frame, rect(6, 6, 158, 108));
    // The outline is stroked first and the brackets second, following the ZStack's back-to-front
    // order.
    const auto strokes = itemsOf<ui::StrokeItem>(r.displayList);
    ASSERT_EQ(strokes.size(), 2u);
    const auto& outline = std::get<ui::StrokeItem>(strokes[0]->content).path.elements();
    const auto& brackets = std::get<ui::StrokeItem>(strokes[1]->content).path.elements();
    // With minX = minY = 6, maxX = 164, maxY = 114, c = 14 and L = 26, the expected points are 6 +
    // 14 = 20, 164 - 14 = 150, 6 + 14 + 26 = 46 and 114 - 26 = 88.
    ASSERT_EQ(outline.size(), 7u);
    ASSERT_EQ(brackets.size(), 14u);
    EXPECT_EQ(outline[0].p[0], (ui::Point{20, 6}));        // (minX + c, minY)
    EXPECT_EQ(outline[3].p[0], (ui::Point{150, 114}));     // (maxX - c, maxY)
    EXPECT_EQ(brackets[0].p[0], (ui::Point{6, 46}));       // (minX, minY + c + L)
    EXPECT_EQ(brackets[13].p[0], (ui::Point{6, 88}));      // (minX, maxY - L)
}

TEST(HUDBackdrop, PanelThenGridThenGlowOverTheWholeArea) {
    const auto r = ui::layout(HUDBackdrop{}, {100, 50}, fixedPitch());
    ASSERT_EQ(r.tree.type, "HUDBackdrop");
    const auto& items = r.displayList.items;
    // Exactly three items, in back-to-front order: a flat panel fill, one stroke for the whole
    // grid, and a radial glow fill.
    ASSERT_EQ(items.size(), 3u);

    const auto* panel = std::get_if<ui::FillItem>(&items[0].content);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(*colorOf(panel->style), HUD::panel);
    EXPECT_EQ(panel->path.boundingBox(), rect(0, 0, 100, 50));

    const auto* grid = std::get_if<ui::StrokeItem>(&items[1].content);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(*colorOf(grid->style), HUD::cyan.opacity(0.06));
    EXPECT_EQ(grid->stroke.lineWidth, 0.5);
    EXPECT_EQ(grid->stroke.lineCap, ui::LineCap::butt);
    EXPECT_EQ(grid->stroke.lineJoin, ui::LineJoin::miter);
    EXPECT_EQ(grid->stroke.miterLimit, 10);
    EXPECT_TRUE(grid->stroke.dash.empty());
    // 16-point grid from the top-left corner: x = 0...96 (7 lines), y = 0, 16, 32, 48 (4 lines).
    EXPECT_EQ(grid->path.elements().size(), 2u * (7 + 4));
    // Each grid line is a move plus a line, so element 12 starts the seventh line, the last
    // vertical one at x = 96. The horizontal lines follow from element 14.
    EXPECT_EQ(grid->path.elements()[12].p[0].x, 96);

    const auto* glow = std::get_if<ui::FillItem>(&items[2].content);
    ASSERT_NE(glow, nullptr);
    const auto* radial = std::get_if<ui::RadialGradient>(&glow->style);
    ASSERT_NE(radial, nullptr);
    EXPECT_EQ(radial->gradient.colors, (std::vector<ui::Color>{HUD::cyan.opacity(0.08), ui::Color::clear()}));
    EXPECT_EQ(radial->center.x, 0.5);
    EXPECT_EQ(radial->center.y, 0);
    EXPECT_EQ(radial->startRadius, 0);
    EXPECT_EQ(radial->endRadius, 320);
    // The gradient is placed against the full 100 x 50 area rather than a smaller rect.
    EXPECT_EQ(glow->styleFrame, rect(0, 0, 100, 50));
}

// Keeps the layout result together with pointers into its tree. The pointers stay null unless the
// layout holds exactly three rectangles.
struct SectionLayout {
    ui::LayoutResult result;
    const ui::PlacedNode* tick = nullptr;
    const ui::PlacedNode* rule = nullptr;
    const ui::PlacedNode* content = nullptr;
};

SectionLayout layoutSection(std::string title, std::string trailing, double width = 200) {
    SectionLayout s;
    const HUDSection section{.title = std::move(title),
                             .trailing = std::move(trailing),
                             .content = ui::Rectangle().fill(HUD::dim).frame({.height = 20})};
    s.result = ui::layout(section, {width, 100}, fixedPitch());
    const auto rects = all(s.result.tree, "Rectangle");
    // In drawing order the rectangles are the header's tick, the rule, then the 20-point content
    // filler. Any other count leaves all three null, so the tests stop at ASSERT_NE.
    if (rects.size() == 3) s.tick = rects[0], s.rule = rects[1], s.content = rects[2];
    return s;
}

TEST(HUDSection, RuleRunsToTheEdgeOrStopsBeforeTheTrailingNote) {
    // Covers no note, an ASCII note and a non-ASCII note, whose fixed-pitch width depends on code
    // points rather than bytes.
    for (const char* trailing : {"", "8 CORES", "\u26a0 \u0445\u043e\u0442"}) {
        const auto s = layoutSection("THERMALS", trailing);
        ASSERT_NE(s.rule, nullptr) << trailing;
        const auto* title = firstWithText(s.result.tree, "THERMALS");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(s.tick->frame.size, (ui::Size{3, 8}));
        // The tick, title, rule and note sit in one row, separated by 5-point gaps.
        EXPECT_DOUBLE_EQ(title->frame.minX(), s.tick->frame.maxX() + 5);
        EXPECT_DOUBLE_EQ(s.rule->frame.minX(), title->frame.maxX() + 5);
        EXPECT_EQ(s.rule->frame.height(), 1);
        // Without a note, the rule takes the rest of the 200-point row and no empty note text is
        // placed.
        if (*trailing == '\0') {
            EXPECT_DOUBLE_EQ(s.rule->frame.maxX(), 200);
            EXPECT_EQ(texts(s.result.tree), std::vector<std::string>{"THERMALS"});
        } else {
            const auto* note = firstWithText(s.result.tree, trailing);
            ASSERT_NE(note, nullptr) << trailing;
            EXPECT_DOUBLE_EQ(s.rule->frame.maxX(), note->frame.minX() - 5) << trailing;
            EXPECT_DOUBLE_EQ(note->frame.maxX(), 200) << trailing;
        }
        // The rule is centred on the row; the content starts 5 below the row, flush left.
        EXPECT_DOUBLE_EQ(s.rule->frame.midY(), s.tick->frame.midY());
        EXPECT_DOUBLE_EQ(s.content->frame.minY(), title->frame.maxY() + 5);
        EXPECT_EQ(s.content->frame.minX(), 0);
        EXPECT_EQ(s.content->frame.width(), 200);
    }
}

TEST(HUDSection, StylesTickTitleRuleAndNote) {
    const auto s = layoutSection("POWER", "AC");
    const auto& list = s.result.displayList;
    const auto fills = itemsOf<ui::FillItem>(list);
    // The fills in drawing order are tick, rule and content, so indices 0 and 1 are the header's
    // own shapes.
    ASSERT_EQ(fills.size(), 3u);  // tick, rule, content
    EXPECT_EQ(*colorOf(std::get<ui::FillItem>(fills[0]->content).style), ui::boost(HUD::cyan, 2));
    EXPECT_EQ(*colorOf(std::get<ui::FillItem>(fills[1]->content).style), HUD::cyan.opacity(0.18));

    const auto* title = textItem(list, "POWER");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->style.font, ui::Font::system(8.5, ui::FontWeight::bold, ui::FontDesign::monospaced));
    EXPECT_EQ(title->style.tracking, 1.8);
    EXPECT_EQ(*colorOf(title->fill), HUD::cyan.opacity(0.9));
    const auto* note = textItem(list, "AC");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->style.font, ui::Font::system(8, ui::FontWeight::medium, ui::FontDesign::monospaced));
    EXPECT_EQ(note->style.tracking, 0);
    EXPECT_EQ(*colorOf(note->fill), HUD::dim);
}

// Titles are verbatim (no "%lld" substitution) and cut to one line in a narrow row.
TEST(HUDSection, TitleIsVerbatimAndStaysOneLine) {
    const std::string title = "%lld LOAD %% \u0434\u0438\u0441\u043a";
    // At 400 points the whole title fits and appears unchanged, percent signs included.
    EXPECT_NE(firstWithText(layoutSection(title, "", 400).result.tree, title), nullptr);

    // 60 points cannot hold the title, so the measurer reports truncation and the placed text is
    // shortened with an ellipsis.
    const auto narrow = layoutSection(title, "", 60);
    const auto* cut = first(narrow.result.tree, "Text");
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->text.has_value());
    EXPECT_TRUE(cut->text->starts_with("%l")) << *cut->text;
    EXPECT_TRUE(cut->text->ends_with("\u2026")) << *cut->text;
    EXPECT_LE(cut->frame.maxX(), 60);
    // The height is the fixed-pitch line height at 8.5 points, rounded up to the half point the
    // measurer uses.
    EXPECT_EQ(cut->frame.height(), std::ceil((ui::fontAscent + ui::fontDescent) * 8.5 * 2) / 2);
}

TEST(PulseDot, OnGlowsOffDims) {
    struct Case {
        bool on;
        double fillBoost, shadowRadius, opacity;
    };
    // The off dot keeps the same shadow colour but narrows the shadow to radius 1 and fades the
    // whole item to 0.4.
    const Case cases[] = {{true, 2.828427f, 4, 1}, {false, 1, 1, 0.4}};
    for (const auto& c : cases) {
        const auto r = ui::layout(PulseDot{.color = HUD::green, .on = c.on}, {20, 20}, fixedPitch());
        ASSERT_EQ(r.displayList.items.size(), 1u);
        const auto& item = r.displayList.items[0];
        const auto& fill = std::get<ui::FillItem>(item.content);
        EXPECT_EQ(*colorOf(fill.style), ui::boost(HUD::green, c.fillBoost)) << c.on;
        // The dot is 5 x 5 whatever the 20 x 20 offer.
        EXPECT_EQ(fill.path.boundingBox().size, (ui::Size{5, 5}));
        ASSERT_EQ(item.shadows.size(), 1u);
        EXPECT_EQ(item.shadows[0].color, ui::boost(HUD::green, 2));
        EXPECT_EQ(item.shadows[0].radius, c.shadowRadius);
        EXPECT_EQ(item.shadows[0].x, 0);
        EXPECT_EQ(item.shadows[0].y, 0);
        EXPECT_EQ(item.opacity, c.opacity);
    }
}

}  // namespace
}  // namespace orvax
