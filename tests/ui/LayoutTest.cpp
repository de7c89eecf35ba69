// Layout behaviour against SwiftUI's rules, with a fake measurer ("AB" is 20x16, baseline 12).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Layout.hpp"
#include "ui/View.hpp"

using namespace ui;
using orvax::test::FakeTextMeasurer;
using orvax::test::frameOf;

namespace {

// Shared by every test. Each expected frame below assumes 10 points per character, 16 per line and
// a baseline 12 down.
const FakeTextMeasurer measurer;
// Takes whatever size it is proposed, so it is the flexible child in most cases.
const View red = View(Color::sRGB(1, 0, 0));

struct Expect {
    std::string type;
    // Position among nodes of the same type in the order frameOf visits them; with two nested
    // frames, "frame" 1 is the inner one.
    std::size_t index;
    Rect frame;
};

struct Case {
    const char* name;
    std::function<View()> build;
    Size size;
    std::vector<Expect> expect;
};

// Lays the view out at the given size and compares each expected node's frame edge by edge. A
// missing node ends the check for that case.
void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const LayoutResult r = layout(c.build(), c.size, measurer);
    for (const auto& e : c.expect) {
        SCOPED_TRACE(e.type + "#" + std::to_string(e.index));
        const auto found = frameOf(r.tree, e.type, e.index);
        ASSERT_TRUE(found) << "no such node";
        const Rect f = *found;
        EXPECT_DOUBLE_EQ(f.minX(), e.frame.minX());
        EXPECT_DOUBLE_EQ(f.minY(), e.frame.minY());
        EXPECT_DOUBLE_EQ(f.width(), e.frame.width());
        EXPECT_DOUBLE_EQ(f.height(), e.frame.height());
    }
}

Rect R(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

// A user-defined view: typeName is what the tree reports for it, and its body is laid out in its
// place.
struct Gauge {
    static constexpr const char* typeName = "TestGauge";
    double value;
    View body() const { return Text("AB").padding(value); }
};

}  // namespace

// The worked examples of the toolkit notes, proposal at the root centred.
TEST(Layout, WorkedExamples) {
    // Text 20 wide leaves the colour 80 of 100, and the text sits at (50 - 16) / 2 = 17. A spacer
    // keeps its minimum 8, so the colour gets 292 and the zero-height spacer sits at mid-height
    // 20. Between two texts the spacer takes 300 - 20 = 280. Two stacked texts are 32 tall,
    // centred at (100 - 32) / 2 = 34 and (100 - 10) / 2 = 45.
    const std::vector<Case> cases = {
        {"text then colour share a row", [] { return HStack(VerticalAlignment::center, 0, {Text("AB"), red}); },
         {100, 50}, {{"Text", 0, R(0, 17, 20, 16)}, {"Color", 0, R(20, 0, 80, 50)}, {"HStack", 0, R(0, 0, 100, 50)}}},
        {"spacer keeps only its minimum", [] { return HStack({red, Spacer()}); },
         {300, 40}, {{"Color", 0, R(0, 0, 292, 40)}, {"Spacer", 0, R(292, 20, 8, 0)}}},
        {"spacer pushes texts apart", [] { return HStack({Text("A"), Spacer(), Text("B")}); },
         {300, 20}, {{"Text", 0, R(0, 2, 10, 16)}, {"Spacer", 0, R(10, 10, 280, 0)}, {"Text", 1, R(290, 2, 10, 16)}}},
        {"texts stack like lines", [] { return VStack({Text("A"), Text("B")}); },
         {100, 100}, {{"Text", 0, R(45, 34, 10, 16)}, {"Text", 1, R(45, 50, 10, 16)}}},
        {"max width infinity takes the row", [] { return Text("AB").frame({.maxWidth = infinity}); },
         {200, 100}, {{"frame", 0, R(0, 42, 200, 16)}, {"Text", 0, R(90, 42, 20, 16)}}},
        {"min height beyond the proposal", [] { return Text("AB").frame({.minHeight = 42, .maxHeight = infinity}); },
         {100, 30}, {{"frame", 0, R(40, -6, 20, 42)}, {"Text", 0, R(40, 7, 20, 16)}}},
        {"circle in a wide frame", [] { return Circle().fill(Color::white()).frame({.width = 100, .height = 60}); },
         {100, 60}, {{"frame", 0, R(0, 0, 100, 60)}, {"Circle", 0, R(20, 0, 60, 60)}}},
        {"overlay gets the primary's size", [] { return Text("AB").overlay(Circle().stroke(Color::white())); },
         {20, 16}, {{"Text", 0, R(0, 0, 20, 16)}, {"Circle", 0, R(2, 0, 16, 16)}}},
        {"geometry reader content at top-leading", [] { return GeometryReader([](Size) { return Text("AB"); }); },
         {100, 50}, {{"GeometryReader", 0, R(0, 0, 100, 50)}, {"Text", 0, R(0, 0, 20, 16)}}},
        {"geometry reader passes its size",
         [] { return GeometryReader([](Size s) { return red.frame({.width = s.width / 2, .height = s.height / 2}); }); },
         {100, 50}, {{"frame", 0, R(0, 0, 50, 25)}}},
        {"circle before colour", [] { return HStack({Circle(), red}); },
         {300, 40}, {{"Circle", 0, R(0, 0, 40, 40)}, {"Color", 0, R(48, 0, 252, 40)}}},
        {"spacer alone at the root", [] { return Spacer(); }, {170, 170}, {{"Spacer", 0, R(0, 0, 170, 170)}}},
        {"zstack sized by its largest child", [] { return ZStack({red, Text("AB")}); },
         {20, 16}, {{"Color", 0, R(0, 0, 20, 16)}, {"Text", 0, R(0, 0, 20, 16)}}},
    };
    // The minimum-height frame is 42 tall in a 30 proposal, so centring puts it at -6 and the text
    // at -6 + 13 = 7. A circle in 100 by 60 is a centred 60 square at x 20. Next to a colour it is
    // 40 square, leaving 300 - 40 - 8 = 252.
    for (const auto& c : cases) check(c);
}

TEST(Layout, IdealSizes) {
    struct Row {
        const char* name;
        View view;
        ProposedSize proposal;
        Size expected;
    };
    // An empty proposal asks for the ideal size, so shapes default to 10 by 10 even when one axis
    // is given. The geometry reader takes height 30 with width 10. VStack with spacing 3 gives 10
    // + 3 + 10 = 23. With rigid children an infinite width probe gets 20 + 8 + 5 = 33.
    const std::vector<Row> rows = {
        {"text ideal", Text("AB").frame({.maxWidth = infinity}), {}, {20, 16}},
        {"zstack of colour and text", ZStack({red, Text("AB")}), {}, {20, 16}},
        {"shape without proposal", Rectangle(), {}, {10, 10}},
        {"circle with one axis", Circle(), {100, std::nullopt}, {10, 10}},
        {"geometry reader", GeometryReader([](Size) { return Text("ABCDEFG"); }), {std::nullopt, 30}, {10, 30}},
        {"vstack sums", VStack(HorizontalAlignment::center, 3, {red, red}), {}, {10, 23}},
        {"empty view", EmptyView(), {100, 100}, {0, 0}},
        {"unknown symbol", Image("no.such.symbol"), {100, 100}, {0, 0}},
        {"empty zstack", ZStack({}), {100, 100}, {0, 0}},
        {"spacer in a zstack does not size it", ZStack({Spacer(), red.frame({.width = 5, .height = 5})}), {100, 100}, {5, 5}},
        {"maximum probe of a zstack", ZStack({red, Text("AB")}), {infinity, infinity}, {infinity, infinity}},
        {"maximum probe of a stack", HStack({Text("AB"), red}), {infinity, 30}, {infinity, 30}},
        {"maximum probe of rigid views", HStack({Text("AB"), red.frame({.width = 5})}), {infinity, 30}, {33, 30}},
        {"zstack takes the largest of each axis",
         ZStack({red.frame({.width = 30, .height = 10}), red.frame({.width = 10, .height = 40})}), {}, {30, 40}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Size s = sizeThatFits(r.view, r.proposal, measurer);
        EXPECT_DOUBLE_EQ(s.width, r.expected.width);
        EXPECT_DOUBLE_EQ(s.height, r.expected.height);
    }
}

// Frames per axis: what the frame reports for a proposal, around Text("AAAA") (ideal 40x16).
TEST(Layout, FrameRules) {
    struct Row {
        const char* name;
        FrameSpec frame;
        std::optional<double> proposedWidth;
        double width;
    };
    // Text("AAAA") ideally measures 40 by 16. At width 25 it wraps into two lines of "AA", 20
    // wide, which exceeds minWidth 10. With min 50 over max 20 the range becomes 50..50, so a 30
    // proposal reports 50. A negative fixed width leaves the child's 40.
    const std::vector<Row> rows = {
        {"maxWidth inf, finite", {.maxWidth = infinity}, 300, 300},
        {"maxWidth inf, ideal", {.maxWidth = infinity}, std::nullopt, 40},
        {"maxWidth inf, minimum probe", {.maxWidth = infinity}, 0, 0},
        {"maxWidth inf, maximum probe", {.maxWidth = infinity}, infinity, infinity},
        {"min 0 max inf", {.minWidth = 0, .maxWidth = infinity}, 300, 300},
        {"maxWidth caps", {.maxWidth = 100}, 300, 100},
        {"minWidth over a smaller child", {.minWidth = 100}, 300, 100},
        {"minWidth under a larger child", {.minWidth = 10}, 300, 40},
        {"minWidth over a wrapped child", {.minWidth = 10}, 25, 20},
        {"ideal used without proposal", {.idealWidth = 70, .maxWidth = 90}, std::nullopt, 70},
        {"max raised to min", {.minWidth = 50, .maxWidth = 20}, 30, 50},
        {"fixed width", {.width = 55}, 300, 55},
        {"fixed height only keeps the child's width", {.height = 5}, 300, 40},
        {"negative fixed width ignored", {.width = -4}, 300, 40},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row proposes height 100, so only the width varies.
        const Size s = sizeThatFits(Text("AAAA").frame(r.frame), {r.proposedWidth, 100}, measurer);
        EXPECT_DOUBLE_EQ(s.width, r.width);
    }
    // Height: minHeight 42 against a finite and an absent proposal.
    const View tall = Text("AB").frame({.minHeight = 42, .maxHeight = infinity});
    // A finite 100 lies within 42..infinity and is taken whole. With no height proposed, the
    // minimum 42 beats the text's 16.
    EXPECT_DOUBLE_EQ(sizeThatFits(tall, {100, 100}, measurer).height, 100);
    EXPECT_DOUBLE_EQ(sizeThatFits(tall, {100, std::nullopt}, measurer).height, 42);
}

TEST(Layout, FrameAlignmentAndOverflow) {
    // Overflowing children stay centred and start at negative offsets. (50 - 100) / 2 gives -25, a
    // 160 stack in 100 gives -30, and a 30-tall background on a 16-tall text starts at (16 - 30) /
    // 2 = -7.
    const std::vector<Case> cases = {
        {"overflowing child spills both sides", [] { return red.frame({.width = 100, .height = 10}).frame({.width = 50}); },
         {50, 10}, {{"frame", 1, R(-25, 0, 100, 10)}}},
        {"top-trailing alignment", [] { return Text("A").frame({.width = 40, .height = 40, .alignment = Alignment::topTrailing()}); },
         {40, 40}, {{"Text", 0, R(30, 0, 10, 16)}}},
        {"vstack trailing alignment",
         [] { return VStack(HorizontalAlignment::trailing, 0, {Text("A"), Text("ABC")}); },
         {30, 32}, {{"Text", 0, R(20, 0, 10, 16)}, {"Text", 1, R(0, 16, 30, 16)}}},
        {"zstack bottom-leading alignment",
         [] { return ZStack(Alignment::bottomLeading(), {red.frame({.width = 30, .height = 30}), Text("A")}); },
         {30, 30}, {{"Text", 0, R(0, 14, 10, 16)}}},
        {"overlay aligned top-trailing",
         [] { return red.frame({.width = 40, .height = 20}).overlay(Text("A"), Alignment::topTrailing()); },
         {40, 20}, {{"Text", 0, R(30, 0, 10, 16)}}},
        {"background with its own size, centred",
         [] { return Text("ABCD").background(red.frame({.width = 10, .height = 30})); },
         {40, 16}, {{"Color", 0, R(15, -7, 10, 30)}}},
        {"overflowing stack centred at the root",
         [] { return HStack(VerticalAlignment::center, 0, {red.frame({.width = 80}), red.frame({.width = 80})}); },
         {100, 10}, {{"HStack", 0, R(-30, 0, 160, 10)}}},
    };
    for (const auto& c : cases) check(c);
}

// In a 30 by 30 proposal, 20 per side leaves nothing, so the colour is 0 by 0 and the answer is
// just the 40 by 40 of insets.
TEST(Layout, Padding) {
    // Insets come off the proposal (never below zero) and are added back to the answer.
    EXPECT_EQ(sizeThatFits(red.padding(20), {30, 30}, measurer), (Size{40, 40}));
    // Horizontal insets only, so 20 + 2·5 = 30 wide and 16 tall. The default insets add 16 per
    // edge: 20 + 32 by 16 + 32.
    EXPECT_EQ(sizeThatFits(Text("AB").padding(EdgeSet::horizontal(), 5), {}, measurer), (Size{30, 16}));
    EXPECT_EQ(sizeThatFits(Text("AB").padding(), {}, measurer), (Size{52, 48}));
    // Leading 7 and top 3 move the colour to (7, 3) and shrink it to 43 by 47.
    check({"child at the insets", [] { return red.padding(EdgeSet::leading(), 7).padding(EdgeSet::top(), 3); },
           {50, 50}, {{"Color", 0, R(7, 3, 43, 47)}}});
}

TEST(Layout, StackDivision) {
    const auto lineText = [](const char* s) { return Text(s).lineLimit(1); };
    // With priority 1, "BBBB" takes its 40 first and "AAAA" gets the remaining 10. Four colours
    // split 100 into 25s. The text is sized first at 20, leaving the colour 80. Spacer(30)
    // reserves 30, leaving 70. Once framed, the spacer competes equally, 50 each.
    const std::vector<Case> cases = {
        {"higher priority sized first",
         [&] { return HStack(VerticalAlignment::center, 0, {lineText("AAAA"), lineText("BBBB").layoutPriority(1)}); },
         {50, 16}, {{"Text", 0, R(0, 0, 10, 16)}, {"Text", 1, R(10, 0, 40, 16)}}},
        {"equal shares", [] { return HStack(VerticalAlignment::center, 0, {red, red, red, red}); },
         {100, 10}, {{"Color", 0, R(0, 0, 25, 10)}, {"Color", 3, R(75, 0, 25, 10)}}},
        {"least flexible first", [] { return HStack(VerticalAlignment::center, 0, {red, Text("AB")}); },
         {100, 16}, {{"Color", 0, R(0, 0, 80, 16)}, {"Text", 0, R(80, 0, 20, 16)}}},
        {"spacer min length reserved", [] { return HStack(VerticalAlignment::center, 0, {red, Spacer(30)}); },
         {100, 10}, {{"Color", 0, R(0, 0, 70, 10)}}},
        {"wrapped spacer loses its low priority",
         [] { return HStack(VerticalAlignment::center, 0, {red, Spacer().frame({.height = 10})}); },
         {100, 10}, {{"Color", 0, R(0, 0, 50, 10)}}},
        {"layout priority after padding is lost",
         [&] { return HStack(VerticalAlignment::center, 0, {lineText("AAAA"), lineText("BBBB").layoutPriority(1).padding(0)}); },
         {50, 16}, {{"Text", 0, R(0, 0, 20, 16)}, {"Text", 1, R(20, 0, 30, 16)}}},
        {"texts share a short row", [&] { return HStack(VerticalAlignment::center, 0, {lineText("AAAAAA"), lineText("BB")}); },
         {50, 16}, {{"Text", 0, R(0, 0, 30, 16)}, {"Text", 1, R(30, 0, 20, 16)}}},
        {"vertical spacers share what is left", [] { return VStack({Spacer(), red.frame({.height = 10}), Spacer()}); },
         {10, 100}, {{"Color", 0, R(0, 45, 10, 10)}}},
        {"empty view is no child", [] { return HStack({red.frame({.width = 10}), EmptyView(), red.frame({.width = 10})}); },
         {28, 10}, {{"Color", 1, R(18, 0, 10, 10)}}},
    };
    // Without priority each text is offered 25 of 50. "AAAA" truncated to one character plus the
    // marker uses 20, so the next gets 30. The same trimming gives "AAAAAA" 30 after "BB" takes
    // 20. Vertical spacers split 100 - 10 into 45s. The empty view adds no gap: 10 + 8 + 10 = 28.
    for (const auto& c : cases) check(c);
}

TEST(Layout, GroupsAndForEach) {
    // Padding on the group wraps each text separately, 12 by 18, with the second at 18 + 2 = 20.
    // Two root views become a VStack with the default gap, 10 + 8 + 10 = 28.
    const std::vector<Case> cases = {
        {"group children flattened, modifier applied to each",
         [] { return VStack(HorizontalAlignment::center, 2, {Group({Text("A"), Text("B")}).padding(1)}); },
         {12, 38}, {{"padding", 0, R(0, 0, 12, 18)}, {"padding", 1, R(0, 20, 12, 18)}}},
        {"for-each reversed draws its elements in reverse",
         [] { return HStack(VerticalAlignment::center, 0, {ForEachReversed(0, 3, [](int i) { return TextVerbatim(std::to_string(i)); })}); },
         {30, 16}, {{"Text", 0, R(0, 0, 10, 16)}, {"Text", 2, R(20, 0, 10, 16)}}},
        {"several root views stack vertically", [] { return Group({red.frame({.height = 10}), red.frame({.height = 10})}); },
         {10, 28}, {{"VStack", 0, R(0, 0, 10, 28)}, {"Color", 1, R(0, 18, 10, 10)}}},
    };
    for (const auto& c : cases) check(c);

    // The reversed for-each yields 2, 1, 0, and the enumerated one pairs each string with its
    // index. All five become direct children of the HStack.
    const LayoutResult r = layout(HStack({ForEachReversed(0, 3, [](int i) { return TextVerbatim(std::to_string(i)); }),
                                          ForEachEnumerated(std::vector<std::string>{"x", "y"},
                                                            [](int i, const std::string& s) { return TextVerbatim(s + std::to_string(i)); })}),
                                  {300, 50}, measurer);
    std::vector<std::string> shown;
    for (const auto* t : orvax::test::all(r.tree, "Text")) shown.push_back(*t->text);
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", "0", "x0", "y1"}));
    EXPECT_EQ(orvax::test::all(r.tree, "HStack")[0]->children.size(), 5u);
}

// Gaps between neighbours when the stack has no explicit spacing.
TEST(Layout, DefaultSpacing) {
    // 13-point text: line 15.132, 10% rounded up to the pixel 2, so LS = 17.132.
    const double ascent = 0.928 * 13, descent = 0.236 * 13, ls = 17.132;
    // a comes before or above b, and gap is the expected distance between them at ideal size.
    struct Row {
        const char* name;
        View a, b;
        bool vertical;
        double gap;
    };
    // With ascent 12.064 and descent 3.068, a view above text gets 17.132 - 12.064 = 5.068. Text
    // above a view gets max(17.132 - 9.49, 5.068) = 7.642. Text above text gets 0, while padding
    // or a frame makes text space like any view.
    const std::vector<Row> rows = {
        {"ordinary views, vertical", red, red, true, 8},
        {"ordinary views, horizontal", red, red, false, 8},
        {"texts side by side", Text("A"), Text("B"), false, 8},
        {"text above text", Text("A"), Text("B"), true, 0},
        {"view above text", red, Text("B"), true, ls - ascent},
        {"text above view", Text("A"), red, true, std::max(ls - 0.73 * 13, 2 + descent)},
        {"padded text spaces like a view", Text("A").padding(1), red, true, 8},
        {"framed text spaces like a view", Text("A").frame({.height = 14}), Text("B").frame({.height = 14}), true, 8},
        {"next to a spacer", red, Spacer(), false, 0},
        {"spacer then text", Spacer(), Text("B"), true, 0},
        {"stack of texts above a text", VStack(HorizontalAlignment::center, 4, {Text("A"), Text("B")}), Text("C"), true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const View stack = r.vertical ? VStack({r.a, r.b}) : HStack({r.a, r.b});
        // The gap is what the stack's ideal size has beyond its two children's ideal sizes.
        const Size whole = sizeThatFits(stack, {}, measurer);
        const Size a = sizeThatFits(r.a, {}, measurer), b = sizeThatFits(r.b, {}, measurer);
        if (r.vertical) EXPECT_NEAR(whole.height - a.height - b.height, r.gap, 1e-9);
        else EXPECT_NEAR(whole.width - a.width - b.width, r.gap, 1e-9);
    }
}

TEST(Layout, BaselineAlignment) {
    // Baselines at 12 and 22 (padded text); the colour's bottom sits on the common baseline.
    const View row = HStack(VerticalAlignment::firstTextBaseline, 0,
                            {Text("A"), Text("B").padding(EdgeSet::top(), 10), red.frame({.width = 10, .height = 10})});
    // The padded text's baseline is 10 + 12 = 22, so the plain text moves to y 10 and the colour's
    // bottom lands on 22, with its top at 12.
    check({"first baselines", [&] { return row; }, {30, 26},
           {{"Text", 0, R(0, 10, 10, 16)}, {"padding", 0, R(10, 0, 10, 26)}, {"Color", 0, R(20, 12, 10, 10)}}});
    // A stack's last baseline is its last text's; bottom alignment ignores baselines.
    const View last = HStack(VerticalAlignment::lastTextBaseline, 0,
                             {VStack(HorizontalAlignment::center, 0, {Text("A"), Text("B")}), Text("C")});
    // The inner stack's last baseline is 16 + 12 = 28, so "C" sits at 28 - 12 = 16.
    check({"last baselines", [&] { return last; }, {20, 32}, {{"Text", 2, R(10, 16, 10, 16)}}});
    // A ZStack and an overlay aligned on first baselines put them on one line.
    const View z = ZStack(Alignment{HorizontalAlignment::leading, VerticalAlignment::firstTextBaseline},
                          {Text("A").padding(EdgeSet::top(), 10), Text("B"), red.frame({.width = 5, .height = 5})});
    // The 5-tall colour ends on the shared baseline 22, so its top is 17.
    check({"zstack baselines", [&] { return z; }, {10, 26},
           {{"Text", 0, R(0, 10, 10, 16)}, {"Text", 1, R(0, 10, 10, 16)}, {"Color", 0, R(0, 17, 5, 5)}}});
    const View o = Text("A").padding(EdgeSet::top(), 10).overlay(Text("B"), Alignment{HorizontalAlignment::leading, VerticalAlignment::firstTextBaseline});
    check({"overlay baselines", [&] { return o; }, {10, 26}, {{"Text", 1, R(0, 10, 10, 16)}}});
    const View bottom = HStack(VerticalAlignment::bottom, 0, {red.frame({.width = 10, .height = 30}), Text("C")});
    // Bottom alignment puts the text's bottom on the 30 line: 30 - 16 = 14.
    check({"bottom", [&] { return bottom; }, {20, 30}, {{"Text", 0, R(10, 14, 10, 16)}}});
}

TEST(Layout, TextTruncation) {
    // Ten characters are 100 wide. With one line in 55, the marker is appended and characters are
    // dropped until "ABCD" plus the marker, 5·10 = 50, fits.
    const LayoutResult one = layout(Text("ABCDEFGHIJ").lineLimit(1), {55, 100}, measurer);
    const auto* t = orvax::test::all(one.tree, "Text")[0];
    EXPECT_EQ(*t->text, "ABCD\xE2\x80\xA6");
    EXPECT_DOUBLE_EQ(t->frame.width(), 50);
    EXPECT_DOUBLE_EQ(t->frame.height(), 16);

    // Wrapped lines beyond the proposed height are cut to the lines that fit (at least one).
    const LayoutResult cut = layout(Text("AA BB CC"), {20, 20}, measurer);
    // "AA BB CC" at width 20 wraps to three 16-tall lines and only one fits in 20. "AA" plus the
    // marker (30) is then trimmed to "A" plus the marker (20).
    const auto* c = orvax::test::all(cut.tree, "Text")[0];
    EXPECT_DOUBLE_EQ(c->frame.height(), 16);
    EXPECT_EQ(*c->text, "A\xE2\x80\xA6");

    // Text never grows beyond its ideal width, and a zero width shows nothing.
    EXPECT_EQ(sizeThatFits(Text("AB"), {500, 500}, measurer), (Size{20, 16}));
    // A zero width is reported as no size at all, not as a clipped line.
    EXPECT_EQ(sizeThatFits(Text("AB"), {0, 500}, measurer), (Size{0, 0}));
}

TEST(Layout, TextContent) {
    struct Row {
        View view;
        std::string shown;
    };
    // Format keys substitute their integer arguments and %% becomes %. Verbatim text and a plain
    // string show as written, and a label with an unknown symbol shows only its title.
    const std::vector<Row> rows = {
        {Text(LocalizedStringKey("%lld%%", {42})), "42%"},
        {Text(LocalizedStringKey("%lld / %lld", {-3, 7})), "-3 / 7"},
        {Text("100%"), "100%"},
        {TextVerbatim("%lld%%"), "%lld%%"},
        {Label("Title", "no.such.symbol"), "Title"},
    };
    for (const auto& r : rows) {
        const LayoutResult res = layout(r.view, {300, 50}, measurer);
        ASSERT_TRUE(res.tree.text.has_value());
        EXPECT_EQ(*res.tree.text, r.shown);
    }
    const foundation::Date d = foundation::Date::fromUnix(1700000000);
    // The expected text comes from the same short-time formatter applied to the same instant.
    EXPECT_EQ(*layout(Text(d, DateStyle::time), {300, 50}, measurer).tree.text, foundation::shortTime(d));
}

TEST(Layout, EnvironmentInnerWins) {
    // The inner font (and tracking) reach the text: tracking 2 widens "AB" by one gap.
    const View v = Text("AB").tracking(2).font(Font::system(20)).tracking(9);
    // The innermost tracking, 2, wins over 9: 10·2 + 2 = 22.
    EXPECT_DOUBLE_EQ(sizeThatFits(v, {}, measurer).width, 22);
    const LayoutResult r = layout(v.foregroundStyle(Color::sRGB(0, 1, 0)), {100, 100}, measurer);
    // The single text yields one display item carrying the font size and the outer foreground
    // colour.
    ASSERT_EQ(r.displayList.items.size(), 1u);
    const auto& item = std::get<TextItem>(r.displayList.items[0].content);
    EXPECT_EQ(item.style.font.size, 20);
    EXPECT_EQ(std::get<Color>(item.fill), Color::sRGB(0, 1, 0));
}

TEST(Layout, NamedViewsAppearInTheTree) {
    const LayoutResult r = layout(VStack({Gauge{.value = 2}}), {100, 100}, measurer);
    // Padding 2 around "AB" gives 24 by 20, centred in 100 by 100 at (38, 40).
    EXPECT_EQ(frameOf(r.tree, "TestGauge"), R(38, 40, 24, 20));
}
