/*
 * Tests for the HUD header: the upper-cased chip label, the blinking status light, the compact and
 * full layouts, the status word, the optional close button and layout under absurd inputs. Each
 * test builds a header from a Snapshot made by snapshot(), which sets only the chip and the
 * timestamp, and then either calls the header's own helpers or lays it out through layoutHeader.
 * layoutHeader lays the header out at the given width and a fixed height of 60 with the
 * fixed-pitch measurer, and it keeps the tree's texts in order so tests can pick them out by
 * position.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "hud/HUD.hpp"
#include "instruments/HUDHeader.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Node.hpp"
#include "ui/Symbols.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The default 1,700,000,000 is an even whole second, so a live header built from it has its light
// on.
Snapshot snapshot(std::string chip, double unixSeconds = 1'700'000'000) {
    Snapshot s;
    s.chip = std::move(chip);
    s.timestamp = foundation::Date::fromUnix(unixSeconds);
    return s;
}

TEST(HUDHeader, ChipLabelIsUpperCased) {
    struct Case {
        std::string chip, label;
    };
    const Case cases[] = {
        {"m3 pro", "TELEMETRY // M3 PRO"},
        {"", "TELEMETRY // "},
        {"Apple M1 Max", "TELEMETRY // APPLE M1 MAX"},
        {"stra\u00dfe \u00e7\u00e9", "TELEMETRY // STRASSE \u00c7\u00c9"},
        {"\u044d\u043b\u044c\u0431\u0440\u0443\u0441", "TELEMETRY // \u042d\u041b\u042c\u0411\u0420\u0423\u0421"},
    };
    for (const auto& c : cases) EXPECT_EQ(HUDHeader{.s = snapshot(c.chip)}.chipLabel(), c.label) << c.chip;
}

// Whole seconds are truncated toward zero before the parity is taken: 1,700,000,001.9 becomes
// ...001, which is odd, so the light is off, and -0.5 becomes 0, which is even, so it is on. NaN,
// the infinities and ±1e19 all expect the light off, and a header that is not live always expects
// it on.
TEST(HUDHeader, BlinkFollowsTheParityOfWholeSecondsWhenLive) {
    struct Case {
        double unixSeconds;
        bool live, on;
    };
    const Case cases[] = {
        {1'700'000'000, true, true},   {1'700'000'001, true, false}, {1'700'000'001.9, true, false},
        {1'700'000'002.5, true, true}, {-1, true, false},            {-0.5, true, true},  // truncated toward zero
        {-2, true, true},              {nan, true, false},           {inf, true, false},
        {-inf, true, false},           {1e19, true, false},          {-1e19, true, false},
        {1'700'000'001, false, true},  {nan, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ((HUDHeader{.s = snapshot("m3", c.unixSeconds), .live = c.live}.blinkOn()), c.on)
            << c.unixSeconds << (c.live ? " live" : "");
}

// Pairs the layout with its collected texts so that each test can index texts directly.
struct HeaderLayout {
    ui::LayoutResult r;
    std::vector<std::string> texts;
};

HeaderLayout layoutHeader(const HUDHeader& h, double width = 340) {
    HeaderLayout out{ui::layout(h, {width, 60}, fixedPitch()), {}};
    out.texts = texts(out.r.tree);
    return out;
}

TEST(HUDHeader, CompactDropsTheChipLineAndUsesSmallerType) {
    struct Case {
        bool compact;
        double glyph, title, tracking, time;
        std::size_t textCount;
    };
    // The compact form uses glyph 8, title 11, tracking 3, time 10 and three texts (ORVAX, time,
    // SYNC). The full form uses 10, 15, 5 and 13, and its fourth text is the chip line.
    const Case cases[] = {{true, 8, 11, 3, 10, 3}, {false, 10, 15, 5, 13, 4}};
    for (const auto& c : cases) {
        const auto h = layoutHeader(HUDHeader{.s = snapshot("m3 pro"), .compact = c.compact});
        ASSERT_EQ(h.texts.size(), c.textCount) << c.compact;
        EXPECT_EQ(h.texts[0], "ORVAX");
        if (!c.compact) {
            EXPECT_EQ(h.texts[1], "TELEMETRY // M3 PRO");
        }
        // The time string depends on the clock format, so it is found by position: it is second to
        // last because SYNC always ends the list.
        const std::string& time = h.texts[c.textCount - 2];
        EXPECT_EQ(h.texts.back(), "SYNC");

        const auto images = all(h.r.tree, "Image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->systemName, "hexagon.fill");
        // The hexagon's frame must match the symbol measured at this case's glyph size, so
        // changing the glyph size moves both.
        EXPECT_EQ(images[0]->frame.size, ui::symbol("hexagon.fill", c.glyph, ui::FontWeight::regular)->size);

        const auto* title = textItem(h.r.displayList, "ORVAX");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->style.font, ui::Font::system(c.title, ui::FontWeight::heavy, ui::FontDesign::monospaced));
        EXPECT_EQ(title->style.tracking, c.tracking);
        EXPECT_EQ(*colorOf(title->fill), ui::boost(HUD::text, 1.5157166f));
        const auto* titleItem = textDisplayItem(h.r.displayList, "ORVAX");
        ASSERT_EQ(titleItem->shadows.size(), 1u);
        EXPECT_EQ(titleItem->shadows[0].color, ui::boost(HUD::cyan, 2));
        EXPECT_EQ(titleItem->shadows[0].radius, 5);

        const auto* timeItem = textItem(h.r.displayList, time);
        ASSERT_NE(timeItem, nullptr);
        EXPECT_EQ(timeItem->style.font, ui::Font::system(c.time, ui::FontWeight::semibold, ui::FontDesign::monospaced));
        EXPECT_EQ(*colorOf(timeItem->fill), ui::boost(HUD::cyan, 1.5157166f));

        // Two lines on the left in the full form, one in the compact form: no empty line left.
        const auto left = all(h.r.tree, "VStack").front();
        const auto* orvax = firstWithText(h.r.tree, "ORVAX");
        if (c.compact) {
            // With no chip line, the left column ends exactly where the title ends, so no blank
            // line keeps space below it.
            EXPECT_DOUBLE_EQ(left->frame.maxY(), orvax->frame.maxY());
        } else {
            const auto* chip = firstWithText(h.r.tree, "TELEMETRY // M3 PRO");
            const auto* chipItem = textItem(h.r.displayList, "TELEMETRY // M3 PRO");
            EXPECT_EQ(chipItem->style.font, ui::Font::system(7.5, ui::FontWeight::medium, ui::FontDesign::monospaced));
            EXPECT_EQ(chipItem->style.tracking, 1.2);
            EXPECT_EQ(*colorOf(chipItem->fill), HUD::dim);
            EXPECT_DOUBLE_EQ(left->frame.maxY(), chip->frame.maxY());
        }
    }
}

// The status light is the one 5-point disc; its colour, boost and opacity tell its state.
TEST(HUDHeader, StatusWordAndLight) {
    struct Case {
        bool live;
        double unixSeconds;
        const char* word;
        ui::Color color;
        bool lit;
    };
    // When the header is not live, the word is SYNC in cyan and the light stays lit on odd and
    // even seconds alike. When it is live, the word is LIVE in green and the light is lit only on
    // even seconds, and a NaN time leaves it unlit.
    const Case cases[] = {
        {false, 1'700'000'000, "SYNC", HUD::cyan, true},
        {false, 1'700'000'001, "SYNC", HUD::cyan, true},
        {true, 1'700'000'000, "LIVE", HUD::green, true},
        {true, 1'700'000'001, "LIVE", HUD::green, false},
        {true, nan, "LIVE", HUD::green, false},
    };
    for (const auto& c : cases) {
        const auto h = layoutHeader(HUDHeader{.s = snapshot("m3", c.unixSeconds), .live = c.live});
        EXPECT_EQ(h.texts.back(), c.word);
        const auto* word = textItem(h.r.displayList, c.word);
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word->style.font, ui::Font::system(7, ui::FontWeight::bold, ui::FontDesign::monospaced));
        EXPECT_EQ(word->style.tracking, 1.2);
        EXPECT_EQ(*colorOf(word->fill), c.color);

        // The light is found as the only fill whose bounds are exactly 5×5; any other 5×5 fill
        // would break the count of one.
        std::vector<const ui::DisplayItem*> dots;
        for (const auto* item : itemsOf<ui::FillItem>(h.r.displayList))
            if (std::get<ui::FillItem>(item->content).path.boundingBox().size == ui::Size{5, 5}) dots.push_back(item);
        ASSERT_EQ(dots.size(), 1u) << c.unixSeconds;
        const auto& fill = std::get<ui::FillItem>(dots[0]->content);
        // An unlit light keeps its colour with a boost of 1.0 and is drawn at opacity 0.4.
        EXPECT_EQ(*colorOf(fill.style), ui::boost(c.color, c.lit ? 2.828427f : 1.0f)) << c.unixSeconds;
        EXPECT_EQ(dots[0]->opacity, c.lit ? 1 : 0.4) << c.unixSeconds;
    }
}

TEST(HUDHeader, CloseButtonOnlyWithACallback) {
    const double width = 340;
    // With no onClose there is neither a Button nor a help node, and the right column reaches the
    // full 340-point width.
    const auto bare = layoutHeader(HUDHeader{.s = snapshot("m3")}, width);
    EXPECT_TRUE(all(bare.r.tree, "Button").empty());
    EXPECT_TRUE(all(bare.r.tree, "help").empty());
    const auto right = all(bare.r.tree, "VStack").back();
    EXPECT_DOUBLE_EQ(right->frame.maxX(), width);

    int calls = 0;
    const HUDHeader header{.s = snapshot("m3"), .onClose = [&calls] { ++calls; }};
    const auto closable = layoutHeader(header, width);
    const auto buttons = all(closable.r.tree, "Button");
    ASSERT_EQ(buttons.size(), 1u);
    const auto helps = all(closable.r.tree, "help");
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0]->help, "Hide (\u2303\u2325\u2318N)");
    const auto images = all(*buttons[0], "Image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->systemName, "xmark");

    // The 16-point box: 6 points after the right column, plus 4 of leading padding, flush right.
    const auto* box = all(*buttons[0], "Rectangle").front();
    EXPECT_EQ(box->frame.size, (ui::Size{16, 16}));
    EXPECT_DOUBLE_EQ(box->frame.maxX(), width);
    const auto column = all(closable.r.tree, "VStack").back();
    // 340 − 16 gives the box's left edge at 324, which must equal the column's right edge plus the
    // 6-point gap and the 4 points of padding.
    EXPECT_DOUBLE_EQ(box->frame.minX(), column->frame.maxX() + 6 + 4);

    // Takes the first stroke in the display list, which is expected to be the close box's outline.
    const auto* stroke = [&]() -> const ui::StrokeItem* {
        for (const auto* item : itemsOf<ui::StrokeItem>(closable.r.displayList)) return &std::get<ui::StrokeItem>(item->content);
        return nullptr;
    }();
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(*colorOf(stroke->style), HUD::dim.opacity(0.4));
    EXPECT_EQ(stroke->stroke.lineWidth, 1);

    // Running the single collected action once must raise calls to 1, which shows that the button
    // runs the onClose it was given.
    const auto actions = ui::buttonActions(header);
    ASSERT_EQ(actions.size(), 1u);
    actions[0]();
    EXPECT_EQ(calls, 1);
}

// A host routes a click by the action's name.
TEST(HUDHeader, CloseButtonNamesItsAction) {
    std::vector<std::string> names;
    // Walks the unplaced node tree depth first, skipping null children, and gathers the action
    // name of every button.
    std::function<void(const ui::Node&)> walk = [&](const ui::Node& n) {
        if (const auto* b = std::get_if<ui::NodeButton>(&n.data)) names.push_back(b->actionName);
        for (const auto& c : n.children)
            if (c) walk(*c);
    };
    walk(ui::View(HUDHeader{.s = snapshot("m3"), .onClose = [] {}}).node());
    EXPECT_EQ(names, std::vector<std::string>{"close"});
}

TEST(HUDHeader, AbsurdChipsAndTimesStillLayOut) {
    std::string longChip;
    // 2000 repeats of two non-ASCII letters and a raw 0xff byte, which is not valid UTF-8, give a
    // chip thousands of bytes long.
    for (int i = 0; i < 2000; ++i) longChip += "\u00df\u0436\xff";
    const double times[] = {nan, inf, -inf, 1e300, -1e300, 0};
    for (double t : times) {
        for (bool compact : {false, true}) {
            // Only two things are required here: ORVAX still comes first, and the tree stays
            // within the 200-point width.
            const auto h = layoutHeader(HUDHeader{.s = snapshot(longChip, t), .live = true, .compact = compact}, 200);
            EXPECT_EQ(h.texts.front(), "ORVAX");
            EXPECT_LE(h.r.tree.frame.width(), 200);
        }
    }
}

}  // namespace
}  // namespace orvax
