// Display-list resolution, the inspector's JSON and button actions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Layout.hpp"
#include "ui/Symbols.hpp"
#include "ui/View.hpp"

using namespace ui;
using orvax::test::FakeTextMeasurer;
using orvax::test::nodes;

namespace {

const FakeTextMeasurer measurer;
const Color red = Color::sRGB(1, 0, 0);
const Color blue = Color::sRGB(0, 0, 1);

// Any item that is neither fill nor stroke is reported as text.
const char* kind(const DisplayItem& i) {
    if (std::holds_alternative<FillItem>(i.content)) return "fill";
    if (std::holds_alternative<StrokeItem>(i.content)) return "stroke";
    return "text";
}

// Fills and strokes give their path's box, without any stroke width, in root coordinates; text
// gives its layout frame.
Rect bounds(const DisplayItem& i) {
    if (const auto* f = std::get_if<FillItem>(&i.content)) return f->path.boundingBox();
    if (const auto* s = std::get_if<StrokeItem>(&i.content)) return s->path.boundingBox();
    return std::get<TextItem>(i.content).frame;
}

struct Badge {
    static constexpr const char* typeName = "Badge";
    // The Color has a fixed width but no height, so it stretches to the HStack's full height while
    // the Text keeps its own 16.
    View body() const { return HStack(VerticalAlignment::center, 0, {Text("A\"B"), View(red).frame({.width = 5.25})}); }
};

}  // namespace

TEST(DisplayList, DrawingOrderAndPaths) {
    // Background under the primary, overlay over it; ZStack back to front.
    const View v = ZStack({View(blue), Text("AB").background(red).overlay(Rectangle().stroke(blue, 2))})
                       .frame({.width = 100, .height = 50});
    // Four items: the blue fill, then Text's red background, its text, then its stroke overlay.
    // ZStack children go back to front, and each view's background comes before it and its overlay
    // after it.
    const DisplayList list = layout(v, {100, 50}, measurer).displayList;
    ASSERT_EQ(list.items.size(), 4u);
    const std::vector<std::string> kinds = {kind(list.items[0]), kind(list.items[1]), kind(list.items[2]),
                                            kind(list.items[3])};
    EXPECT_EQ(kinds, (std::vector<std::string>{"fill", "fill", "text", "stroke"}));
    EXPECT_EQ(bounds(list.items[0]), (Rect{{0, 0}, {100, 50}}));
    // "AB" is 20 by 16, centred in 100 by 50: x = (100 - 20) / 2 = 40 and y = (50 - 16) / 2 = 17.
    // The background takes exactly that frame.
    EXPECT_EQ(bounds(list.items[1]), (Rect{{40, 17}, {20, 16}}));  // background fills the primary
    EXPECT_EQ(std::get<Color>(std::get<FillItem>(list.items[1].content).style), red);
    const auto& text = std::get<TextItem>(list.items[2].content);
    EXPECT_EQ(text.frame, (Rect{{40, 17}, {20, 16}}));
    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_EQ(text.lines[0].text, "AB");
    EXPECT_EQ(std::get<StrokeItem>(list.items[3].content).stroke.lineWidth, 2);
}

TEST(DisplayList, GradientFrameIsTheShapeViewsFrame) {
    const ShapeStyle g = AngularGradient{Gradient{{red, blue}}};
    const View ring = Circle().trim(0, 0.25).stroke(g, 4).frame({.width = 40, .height = 40}).padding(10);
    const DisplayList list = layout(ring, {60, 60}, measurer).displayList;
    ASSERT_EQ(list.items.size(), 1u);
    const auto& s = std::get<StrokeItem>(list.items[0].content);
    // The gradient is placed over the 40 by 40 shape frame inside the padding, not over the
    // trimmed arc's own box.
    EXPECT_EQ(s.styleFrame, (Rect{{10, 10}, {40, 40}}));
    const Rect b = s.path.boundingBox();  // the lower-right quarter, in root coordinates
    // A circle of radius 20 centred at (30, 30), trimmed to its first quarter, spans 30 to 50 on
    // both axes.
    EXPECT_NEAR(b.minX(), 30, 1e-3);
    EXPECT_NEAR(b.minY(), 30, 1e-3);
    EXPECT_NEAR(b.maxX(), 50, 1e-3);
    EXPECT_NEAR(b.maxY(), 50, 1e-3);
}

TEST(DisplayList, TransformOpacityAndShadowsPerLeaf) {
    const View v = ZStack({Circle().fill(red), Text("AB").shadow(blue, 2, 1, 1)})
                       .frame({.width = 40, .height = 40})
                       .shadow(red, 3)
                       .opacity(0.5)
                       .rotationEffect(Angle::degrees(90))
                       .opacity(0.5)
                       .padding(10);
    const DisplayList list = layout(v, {60, 60}, measurer).displayList;
    ASSERT_EQ(list.items.size(), 2u);
    // The rotation is about the centre of the 40 by 40 frame after 10 points of padding, at (30,
    // 30). It reaches both leaves unchanged.
    const Transform expected = Transform::rotation(Angle::degrees(90), {30, 30});
    for (const auto& item : list.items) {
        EXPECT_EQ(item.transform, expected);
        // The two nested opacities multiply, 0.5 * 0.5 = 0.25, and are carried on each leaf
        // instead of on a group.
        EXPECT_DOUBLE_EQ(item.opacity, 0.25);
    }
    ASSERT_EQ(list.items[0].shadows.size(), 1u);
    // The circle carries only the outer red shadow of radius 3; the text carries that one and then
    // its own blue one.
    EXPECT_EQ(list.items[0].shadows[0].radius, 3);
    ASSERT_EQ(list.items[1].shadows.size(), 2u);  // outermost first
    EXPECT_EQ(list.items[1].shadows[0].color, red);
    EXPECT_EQ(list.items[1].shadows[1].color, blue);
    EXPECT_EQ(list.items[1].shadows[1].x, 1);

    // Nested rotations compose in root coordinates, each about its own anchor.
    const View nested = Rectangle()
                            .fill(red)
                            .frame({.width = 10, .height = 10})
                            .rotationEffect(Angle::degrees(30), UnitPoint::topLeading())
                            .padding(5)
                            .rotationEffect(Angle::degrees(60));
    const DisplayList n = layout(nested, {20, 20}, measurer).displayList;
    ASSERT_EQ(n.items.size(), 1u);
    // The inner 10 by 10 square sits at (5, 5) after padding and turns 30 degrees about its
    // top-left corner. The whole 20 by 20 view then turns 60 degrees about its centre (10, 10).
    // The item's transform is the outer rotation concatenated with the inner one.
    const Transform t = Transform::rotation(Angle::degrees(60), {10, 10}).concat(Transform::rotation(Angle::degrees(30), {5, 5}));
    EXPECT_EQ(n.items[0].transform, t);
}

TEST(DisplayList, LeavesAndNothing) {
    struct Row {
        const char* name;
        View view;
        std::size_t items;
    };
    const std::vector<Row> rows = {
        {"clear colour draws nothing", View(Color::clear()), 0},
        {"unknown symbol draws nothing", Image("no.such.symbol"), 0},
        {"empty trim draws nothing", Circle().trim(0, 0).stroke(red), 0},
        {"bare shape filled with the foreground", View(Rectangle()).foregroundStyle(red), 1},
        {"help adds nothing", View(red).help("tip"), 1},
        {"button shows its label", Button([] {}, Text("Go")).buttonStyle(ButtonStyle::plain), 1},
        {"empty text", Text(""), 0},
    };
    // Each view is laid out on its own at 50 by 50, and only the count of drawn items is compared.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(layout(r.view, {50, 50}, measurer).displayList.items.size(), r.items);
    }
    const auto items = layout(View(Rectangle()).foregroundStyle(red), {50, 50}, measurer).displayList.items;
    // A shape drawn without its own fill takes the foreground style.
    EXPECT_EQ(std::get<Color>(std::get<FillItem>(items[0].content).style), red);
}

TEST(DisplayList, LeavesSnapToThePixelGrid) {
    // Three equal shares of 100: 33.333 each; drawn at 33.5 and 66.5 (nearest half point).
    const View row = HStack(VerticalAlignment::center, 0, {View(red), View(blue), View(red)});
    const LayoutResult r = layout(row, {100, 10}, measurer);
    // Layout keeps exact shares, but the drawn rectangles move each edge to the nearest half
    // point: 33.333 becomes 33.5 and 66.667 becomes 66.5. The middle view is therefore 33 wide and
    // the last one 33.5.
    EXPECT_NEAR(r.tree.children[1].frame.minX(), 100.0 / 3, 1e-9);
    EXPECT_EQ(bounds(r.displayList.items[1]), (Rect{{33.5, 0}, {33, 10}}));
    EXPECT_EQ(bounds(r.displayList.items[2]), (Rect{{66.5, 0}, {33.5, 10}}));
}

TEST(Inspector, JSON) {
    const LayoutResult r = layout(View(Badge{}).help("tip"), {35.25, 20}, measurer);
    // The width is 30 for the Text plus 5.25 for the colour, which is 35.25. The Text is centred
    // in a height of 20 at y = 2. The quote in its text comes out escaped, and each modifier
    // appears as its own node wrapping its content.
    EXPECT_EQ(toJSON(r.tree),
              R"({"type":"help","frame":{"x":0,"y":0,"w":35.25,"h":20},"help":"tip","children":[)"
              R"({"type":"Badge","frame":{"x":0,"y":0,"w":35.25,"h":20},"children":[)"
              R"({"type":"HStack","frame":{"x":0,"y":0,"w":35.25,"h":20},"children":[)"
              R"({"type":"Text","frame":{"x":0,"y":2,"w":30,"h":16},"text":"A\"B","children":[]},)"
              R"({"type":"frame","frame":{"x":30,"y":0,"w":5.25,"h":20},"children":[)"
              R"({"type":"Color","frame":{"x":30,"y":0,"w":5.25,"h":20},"children":[]}]}]}]}]})");
}

TEST(Buttons, ActionsInDrawingOrder) {
    std::vector<int> calls;
    const View v = VStack({Button([&] { calls.push_back(1); }, Text("one")),
                           Text("x").background(Button([&] { calls.push_back(0); }, Text("zero")))
                               .overlay(Button([&] { calls.push_back(2); }, Text("two")))});
    const auto actions = buttonActions(v);
    ASSERT_EQ(actions.size(), 3u);
    for (const auto& a : actions) a();
    // Actions follow drawing order: the first button, then the background button under "x", then
    // the overlay button over it.
    EXPECT_EQ(calls, (std::vector<int>{1, 0, 2}));
}

// Every button is a hit region wherever it stands; a click goes to the topmost one at the point.
TEST(Buttons, HitRegionsRouteAClickToTheTopmostButton) {
    std::vector<int> calls;
    const auto box = [](double w, double h) { return View(red).frame({.width = w, .height = h}); };
    const auto button = [&calls](int id, const View& label) { return Button([&calls, id] { calls.push_back(id); }, label); };
    const View scene =
        HStack(VerticalAlignment::top, 0,
               {
                   // x 0..40: button 1, with button 2 (10x10) nested in its label's overlay.
                   button(1, box(40, 40).overlay(button(2, box(10, 10)), Alignment::topLeading())),
                   // x 40..100: a geometry reader whose content is button 3, half the reader's width.
                   GeometryReader([&](Size s) { return button(3, box(s.width / 2, s.height)); })
                       .frame({.width = 60, .height = 40}),
                   // x 100..140: button 4 in the background, button 5 (20x20, centred) in the overlay.
                   box(40, 40).background(button(4, box(40, 40))).overlay(button(5, box(20, 20))),
                   // x 140..160: an invisible button.
                   button(6, box(20, 20)).opacity(0),
                   // x 160..200, y 0..10, turned upright about its centre: x 175..185, y -15..25.
                   button(7, box(40, 10)).rotationEffect(Angle::degrees(90)),
               })
            .frame({.width = 200, .height = 100, .alignment = Alignment::topLeading()});
    const LayoutResult r = layout(scene, {200, 100}, measurer);

    struct Case {
        Point at;
        int expected;  // 0: no button there
    };
    // Point (139.5, 39.5) is inside button 4 but outside button 5, which covers 110 to 130 and 10
    // to 30. Point (165, 5) lies where the rotated button used to stand, before rotation. A NaN
    // coordinate matches nothing.
    const Case cases[] = {
        {{5, 5}, 2},     {{30, 30}, 1},  {{0, 0}, 2},                    // nested: the inner one is on top
        {{45, 10}, 3},   {{85, 10}, 0},                                  // the reader's content, and beside it
        {{105, 5}, 4},   {{120, 20}, 5}, {{139.5, 39.5}, 4},             // overlay over background
        {{150, 10}, 0},                                                  // opacity 0 takes no clicks
        {{180, 20}, 7},  {{165, 5}, 0},                                  // rotated with its view
        {{5, 60}, 0},    {{-1, 5}, 0},   {{250, 5}, 0}, {{NAN, 5}, 0},   // outside every button
    };
    for (const Case& c : cases) {
        const HitRegion* hit = r.hitTest(c.at);
        if (c.expected == 0) {
            EXPECT_EQ(hit, nullptr) << "(" << c.at.x << ", " << c.at.y << ")";
            continue;
        }
        ASSERT_NE(hit, nullptr) << "(" << c.at.x << ", " << c.at.y << ")";
        calls.clear();
        hit->action();
        EXPECT_EQ(calls, std::vector<int>{c.expected}) << "(" << c.at.x << ", " << c.at.y << ")";
    }

    // Frames in root coordinates, regions in drawing order.
    calls.clear();
    for (const HitRegion& h : r.buttons) h.action();
    // Button 6 is missing because a view with opacity 0 gets no hit region, which leaves 6
    // regions.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5, 7}));
    ASSERT_EQ(r.buttons.size(), 6u);
    // Index 2 is button 3: it starts at the reader's left edge, x = 40, and is half the reader's
    // width, 60 / 2 = 30.
    EXPECT_EQ(r.buttons[2].frame, (Rect{{40, 0}, {30, 40}}));
    // Index 4 is button 5: a 20 by 20 box centred in the 40 by 40 box at x 100, which puts it at
    // (110, 10).
    EXPECT_EQ(r.buttons[4].frame, (Rect{{110, 10}, {20, 20}}));
}

TEST(Symbols, ImagesAndLabels) {
    const auto known = symbol("xmark", 20, FontWeight::regular);
    // Skipped rather than failed when no drawing is available for this symbol.
    if (!known) GTEST_SKIP() << "no drawing for xmark";
    // An image is the symbol's own size whatever it is offered, drawn in the foreground style.
    const View image = Image("xmark").font(Font::system(20)).foregroundStyle(red);
    EXPECT_EQ(sizeThatFits(image, {500, 500}, measurer), known->size);
    const LayoutResult r = layout(image.padding(5), {100, 100}, measurer);
    // The image draws one item for each part of the symbol, each part in the foreground colour,
    // within its frame plus half a point for pixel snapping.
    ASSERT_EQ(r.displayList.items.size(), known->parts.size());
    for (const auto& item : r.displayList.items) {
        const ShapeStyle& style = std::holds_alternative<FillItem>(item.content) ? std::get<FillItem>(item.content).style
                                                                                 : std::get<StrokeItem>(item.content).style;
        EXPECT_EQ(std::get<Color>(style), red);
        const Rect b = bounds(item);
        const Rect frame = r.tree.children[0].frame;
        EXPECT_GE(b.minX(), frame.minX() - 0.51);
        EXPECT_LE(b.maxX(), frame.maxX() + 0.51);
    }
    EXPECT_EQ(*r.tree.children[0].systemName, "xmark");

    // A label: icon, 8 points, title; the icon centred on the title's first line.
    const auto icon = symbol("xmark", 13, FontWeight::regular);
    const LayoutResult l = layout(Label("AB", "xmark"), {200, 100}, measurer);
    const Rect f = l.tree.frame;
    // The label's width is the icon, then 8 points of spacing, then "AB" at 20 points.
    EXPECT_DOUBLE_EQ(f.width(), icon->size.width + 8 + 20);
    const auto& items = l.displayList.items;
    const auto& text = std::get<TextItem>(items.back().content);
    EXPECT_NEAR(text.frame.minX() - f.minX(), icon->size.width + 8, 0.25);  // drawn on the pixel grid
    const double lineCentre = text.frame.minY() + 12 + (fontDescent - fontAscent) * 13 / 2;
    Rect iconBox = bounds(items.front());
    // The last item is the title's text, so the icon's box is the union of every item before it.
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const Rect b = bounds(items[i]);
        iconBox = {{std::min(iconBox.minX(), b.minX()), std::min(iconBox.minY(), b.minY())},
                   {std::max(iconBox.maxX(), b.maxX()) - std::min(iconBox.minX(), b.minX()),
                    std::max(iconBox.maxY(), b.maxY()) - std::min(iconBox.minY(), b.minY())}};
    }
    EXPECT_LE(iconBox.maxX(), text.frame.minX());
    // The tolerance is half a point plus a fifth of the icon's height, since a symbol's drawing
    // may not fill its box.
    EXPECT_NEAR(iconBox.midY(), lineCentre, 0.5 + icon->size.height * 0.2);  // drawings need not fill their box
}

TEST(DisplayList, GradientAsAView) {
    const View v = View(ShapeStyle(LinearGradient{Gradient{{red, blue}}})).frame({.width = 30, .height = 20});
    const LayoutResult r = layout(v, {30, 20}, measurer);
    // A gradient used as a view becomes a node typed after the gradient, fills its whole frame and
    // uses that frame as the style frame.
    EXPECT_EQ(r.tree.children[0].type, "LinearGradient");
    ASSERT_EQ(r.displayList.items.size(), 1u);
    const auto& fill = std::get<FillItem>(r.displayList.items[0].content);
    EXPECT_TRUE(std::holds_alternative<LinearGradient>(fill.style));
    EXPECT_EQ(fill.styleFrame, (Rect{{0, 0}, {30, 20}}));
}

// Hostile values never crash and never leave non-finite frames or transforms behind.
TEST(Robustness, HostileValues) {
    const double nan = std::nan("");
    const std::vector<View> views = {
        View(red).frame({.width = nan, .height = infinity}),
        View(red).frame({.minWidth = nan, .maxWidth = -5, .minHeight = infinity}),
        View(red).padding(nan).padding(-1000),
        HStack(VerticalAlignment::center, nan, {Spacer(nan), Spacer(infinity), View(red)}),
        VStack({Spacer(-3), Text("AB").lineLimit(0), Text("CD").lineLimit(-2)}),
        View(red).rotationEffect(Angle{nan}, UnitPoint{nan, 0}).opacity(nan).shadow(red, nan, infinity, nan),
        Circle().trim(nan, 2).stroke(red, nan),
        ZStack({Spacer(), Spacer()}),
        HStack({View(red).layoutPriority(nan), View(red).layoutPriority(infinity), View(red).layoutPriority(-infinity)}),
        GeometryReader([](Size s) { return View(red).frame({.width = s.width * 2}); }),
        ForEach(5, 0, [](int) { return View(red); }),
        Text("AB").frame({.width = 1e308, .height = 1e308}),
    };
    // Each view is laid out at each of the four sizes, including zero, negative, NaN and infinite
    // ones: 12 views by 4 sizes gives 48 layouts.
    const std::vector<Size> sizes = {{100, 50}, {0, 0}, {-10, nan}, {infinity, 20}};
    for (std::size_t i = 0; i < views.size(); ++i) {
        for (const Size s : sizes) {
            SCOPED_TRACE("view " + std::to_string(i) + " in " + std::to_string(s.width) + "x" + std::to_string(s.height));
            const LayoutResult r = layout(views[i], s, measurer);
            for (const PlacedNode* n : nodes(r.tree))
                EXPECT_TRUE(std::isfinite(n->frame.minX()) && std::isfinite(n->frame.minY())) << n->type;
            for (const auto& item : r.displayList.items) {
                EXPECT_TRUE(std::isfinite(item.transform.xx) && std::isfinite(item.transform.x0));
                EXPECT_TRUE(std::isfinite(item.opacity));
            }
            EXPECT_FALSE(toJSON(r.tree).empty());
        }
    }
    // The range from 5 to 0 is empty, so ForEach yields nothing. EmptyViews stay empty under
    // modifiers, but Text("") counts as content even though it draws nothing.
    EXPECT_TRUE(ForEach(5, 0, [](int) { return View(red); }).isEmpty());
    EXPECT_TRUE(Group({EmptyView(), EmptyView().padding().opacity(0.5)}).isEmpty());
    EXPECT_FALSE(Group({EmptyView(), Text("")}).isEmpty());
}

// Random trees of every container and modifier, laid out at awkward sizes: nothing crashes and
// every placed frame and drawn transform stays finite.
TEST(Robustness, RandomTrees) {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A xorshift step on a fixed seed, so every run builds the same 300 trees and a failure can be
    // traced by its tree index. next(n) returns a value from 0 to n - 1.
    auto next = [&](int n) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return static_cast<int>(seed % static_cast<std::uint64_t>(n));
    };
    const double values[] = {0, 1, 7.5, 40, 300, -5, infinity, std::nan("")};
    auto value = [&] { return values[next(8)]; };
    // Returns a value two times in three (next(3) of 1 or 2) and nullopt otherwise, so optional
    // parameters are covered both set and unset.
    auto maybe = [&]() -> std::optional<double> { return next(3) ? std::optional<double>(value()) : std::nullopt; };
    std::function<View(int)> build = [&](int depth) -> View {
        // A leaf is chosen at depth 0 or one time in four; containers get 0 to 3 children, so
        // empty stacks are covered too.
        if (depth == 0 || next(4) == 0) {
            switch (next(7)) {
                case 0: return Text("AB CD");
                case 1: return View(red);
                case 2: return Circle().trim(value(), value()).stroke(blue, value());
                case 3: return Spacer(maybe());
                case 4: return Image("xmark");
                case 5: return Label("T", "bolt.fill");
                default: return EmptyView();
            }
        }
        std::vector<View> kids;
        for (int i = next(4); i > 0; --i) kids.push_back(build(depth - 1));
        switch (next(12)) {
            case 0: return HStack(VerticalAlignment::firstTextBaseline, maybe(), kids);
            case 1: return VStack(HorizontalAlignment::trailing, maybe(), kids);
            case 2: return ZStack(Alignment::bottomLeading(), kids);
            case 3: return Group(kids);
            case 4: return build(depth - 1).frame({.width = maybe(), .height = maybe()});
            case 5: return build(depth - 1).frame({.minWidth = maybe(), .maxWidth = maybe(), .idealHeight = maybe()});
            case 6: return build(depth - 1).padding(value());
            case 7: return build(depth - 1).overlay(build(depth - 1), Alignment::topTrailing());
            case 8: return build(depth - 1).background(build(depth - 1)).layoutPriority(value());
            case 9: return build(depth - 1).rotationEffect(Angle::degrees(value())).shadow(red, value()).opacity(value());
            case 10: return GeometryReader([kids](Size) { return Group(kids); });
            default: return build(depth - 1).lineLimit(next(3)).font(Font::system(value()));
        }
    };
    for (int i = 0; i < 300; ++i) {
        const View v = build(5);
        const Size s{value(), value()};
        const LayoutResult r = layout(v, s, measurer);
        for (const PlacedNode* n : nodes(r.tree))
            ASSERT_TRUE(std::isfinite(n->frame.minX()) && std::isfinite(n->frame.minY()) &&
                        std::isfinite(n->frame.width()) && std::isfinite(n->frame.height()))
                << "tree " << i << ": " << n->type;
        // ASSERT stops at the first bad tree, so the message names the one tree index to rebuild.
        for (const auto& item : r.displayList.items) ASSERT_TRUE(std::isfinite(item.transform.xx)) << "tree " << i;
    }
}

// Hosts skip drawing a list equal to the last one, and the backend's caches key images by item
// hashes: a change anywhere in what an item draws must show in both, and nothing else may.
TEST(DisplayList, EqualityAndHashFollowEveryDrawnField) {
    const View v = ZStack({Rectangle().fill(RadialGradient{Gradient{{red, blue}}, UnitPoint::center(), 0, 40}),
                           Text("CPU 42%").font(Font::system(9, FontWeight::bold)).tracking(1.5).shadow(red, 3),
                           Circle()
                               .trim(0, 0.6)
                               .stroke(AngularGradient{Gradient{{red, blue}}}, StrokeStyle{.lineWidth = 4, .dash = {2, 3}})
                               .rotationEffect(Angle::degrees(-90))
                               .opacity(0.8)})
                       .frame({.width = 100, .height = 60});
    const DisplayList base = layout(v, {100, 60}, measurer).displayList;
    ASSERT_EQ(base.items.size(), 3u);
    // Laying out the same view twice must give an equal list with an equal hash; every change
    // below is measured against this base.
    EXPECT_EQ(base, layout(v, {100, 60}, measurer).displayList);
    EXPECT_EQ(base.hash(), layout(v, {100, 60}, measurer).displayList.hash());

    auto fill = [](DisplayList& l) -> FillItem& { return std::get<FillItem>(l.items[0].content); };
    auto text = [](DisplayList& l) -> TextItem& { return std::get<TextItem>(l.items[1].content); };
    auto stroke = [](DisplayList& l) -> StrokeItem& { return std::get<StrokeItem>(l.items[2].content); };
    const std::vector<std::pair<const char*, std::function<void(DisplayList&)>>> changes = {
        {"size", [](DisplayList& l) { l.size.width += 1; }},
        {"path point", [&](DisplayList& l) { auto p = fill(l).path; fill(l).path = p.offsetBy(0.5, 0); }},
        {"gradient colour", [&](DisplayList& l) { std::get<RadialGradient>(fill(l).style).gradient.colors[1].alpha = 0.5; }},
        {"gradient radius", [&](DisplayList& l) { std::get<RadialGradient>(fill(l).style).endRadius = 41; }},
        {"style frame", [&](DisplayList& l) { fill(l).styleFrame.origin.x = 1; }},
        {"fill rule", [&](DisplayList& l) { fill(l).evenOdd = true; }},
        {"text", [&](DisplayList& l) { text(l).lines[0].text = "CPU 43%"; }},
        {"font weight", [&](DisplayList& l) { text(l).style.font.weight = FontWeight::heavy; }},
        {"tracking", [&](DisplayList& l) { text(l).style.tracking = 1; }},
        {"alignment", [&](DisplayList& l) { text(l).alignment = HorizontalAlignment::trailing; }},
        {"shadow radius", [](DisplayList& l) { l.items[1].shadows[0].radius = 2; }},
        {"shadow colour", [](DisplayList& l) { l.items[1].shadows[0].color = blue; }},
        {"dash", [&](DisplayList& l) { stroke(l).stroke.dash[1] = 3.5; }},
        {"dash phase", [&](DisplayList& l) { stroke(l).stroke.dashPhase = 1; }},
        {"angular start", [&](DisplayList& l) { std::get<AngularGradient>(stroke(l).style).startAngle = Angle::degrees(10); }},
        {"transform", [](DisplayList& l) { l.items[2].transform.x0 += 0.25; }},
        {"opacity", [](DisplayList& l) { l.items[2].opacity = 0.7; }},
        {"order", [](DisplayList& l) { std::swap(l.items[0], l.items[2]); }},
        {"one item fewer", [](DisplayList& l) { l.items.pop_back(); }},
    };
    // Each change is made to a fresh copy of the base, so exactly one field differs, and both
    // equality and the hash must notice it.
    for (const auto& [what, change] : changes) {
        DisplayList changed = base;
        change(changed);
        EXPECT_NE(changed, base) << what;
        EXPECT_NE(changed.hash(), base.hash()) << what;
    }

    // Zero's sign draws nothing different.
    DisplayList zero = base, negativeZero = base;
    zero.items[0].transform.x0 = 0.0;
    negativeZero.items[0].transform.x0 = -0.0;
    // Positive and negative zero translations must compare equal and hash alike, for the whole
    // list and for the single item.
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashValue(zero.items[0]), hashValue(negativeZero.items[0]));
}
