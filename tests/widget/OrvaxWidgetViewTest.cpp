/*
 * Tests for the widget's view, laid out directly without the host. Each test builds an entry from
 * a fixed sample, lays out an OrvaxWidgetView at a family's point size with the default text
 * measurer, and inspects the result. Nodes in the placed tree are found by type name (first, all),
 * text by content (withText), and styled text in the display list (textItems). The tests cover
 * which size and inset each family gets, the small layout's geometry, the offline banner's
 * placement and style, drawing of extreme records, and the bundle's still and live views with
 * their buttons.
 */
#include "widget/OrvaxWidgetView.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hud/HUD.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Render.hpp"
#include "widget/OrvaxWidget.hpp"

namespace orvax {
namespace {

using host::WidgetFamily;
using test::all;
using test::first;
using test::withText;

// The entry's date is the snapshot's own timestamp, which keeps these layouts independent of the
// provider's clock.
OrvaxEntry entryOf(const Snapshot& s, bool offline) {
    return {.date = s.timestamp, .snapshot = s, .offline = offline};
}

// A fixed timestamp keeps any time text in the layout the same on every run.
Snapshot fixedSample() {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(1'765'307'200);
    return s;
}

// Returns the placed tree, the display list, the buttons and hit testing for one view at `size`
// points.
ui::LayoutResult laidOut(WidgetFamily family, const OrvaxEntry& entry, ui::Size size) {
    return ui::layout(OrvaxWidgetView{.family = family, .entry = entry}, size, ui::defaultTextMeasurer());
}

TEST(OrvaxWidgetView, FamilyDecidesSizeAndInset) {
    struct Case {
        WidgetFamily family;
        FamilyLayout expected;
    };
    // Only systemSmall gets the small layout and a 16-point inset; every other family, accessories
    // included, gets 18, and accessories fall back to the large layout.
    const Case cases[] = {
        {WidgetFamily::systemSmall, {OrvaxSize::small, 16}},
        {WidgetFamily::systemMedium, {OrvaxSize::medium, 18}},
        {WidgetFamily::systemLarge, {OrvaxSize::large, 18}},
        {WidgetFamily::systemExtraLarge, {OrvaxSize::extraLarge, 18}},
        {WidgetFamily::accessoryCircular, {OrvaxSize::large, 18}},
        {WidgetFamily::accessoryRectangular, {OrvaxSize::large, 18}},
        {WidgetFamily::accessoryInline, {OrvaxSize::large, 18}},
    };
    for (const Case& c : cases) EXPECT_EQ(familyLayout(c.family), c.expected) << host::familyName(c.family);
}

TEST(OrvaxWidgetView, SmallFamilyShowsTheDashboardInsetBy16OnTheBackdrop) {
    // The widget is laid out at the small family's 170 by 170 points.
    const auto r = laidOut(WidgetFamily::systemSmall, entryOf(fixedSample(), false), {170, 170});
    const ui::Rect whole{{0, 0}, {170, 170}};
    EXPECT_EQ(r.tree.frame, whole);
    ASSERT_NE(first(r.tree, "HUDBackdrop"), nullptr);
    EXPECT_EQ(first(r.tree, "HUDBackdrop")->frame, whole);
    // The dashboard is centred on the widget. The small layout needs 0.42 points more height than
    // the widget leaves it (see the dashboard's inset test), so it overflows by 0.21 at top and bottom.
    const auto view = first(r.tree, "OrvaxView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame.minX(), 0);
    EXPECT_EQ(view->frame.width(), 170);
    // The overflow is even on both sides: a height of 170.42 centred on 85 starts at y = -0.21.
    EXPECT_NEAR(view->frame.midY(), 85, 1e-9);
    EXPECT_NEAR(view->frame.height(), 170.42, 1e-9);
    const auto header = first(r.tree, "HUDHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame.minX(), 16);
    // The header sits 16 points from the dashboard's top-left corner. Horizontally that equals the
    // widget's own edge because the view starts at x = 0.
    EXPECT_NEAR(header->frame.minY() - view->frame.minY(), 16, 1e-9);
    // The outline and the brackets lie 7 points inside the dashboard's edges.
    for (const char* shape : {"HUDShape", "CornerFrame"}) {
        const auto node = first(r.tree, shape);
        ASSERT_NE(node, nullptr) << shape;
        EXPECT_EQ(node->frame.minX(), 7) << shape;
        EXPECT_EQ(node->frame.width(), 156) << shape;
        EXPECT_NEAR(node->frame.minY(), view->frame.minY() + 7, 1e-9) << shape;
        EXPECT_NEAR(node->frame.height(), view->frame.height() - 14, 1e-9) << shape;
    }
    // No controls: the widget passes no callbacks.
    EXPECT_TRUE(ui::buttonActions(OrvaxWidgetView{.family = WidgetFamily::systemSmall,
                                                  .entry = entryOf(fixedSample(), false)})
                    .empty());
}

TEST(OrvaxWidgetView, BannerShowsExactlyWhenOfflineOverTheCentre) {
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemLarge}) {
        // The large family is checked at 364 by 382 points.
        const ui::Size size = family == WidgetFamily::systemSmall ? ui::Size{170, 170} : ui::Size{364, 382};
        const auto online = laidOut(family, entryOf(fixedSample(), false), size);
        EXPECT_TRUE(all(online.tree, "OfflineBanner").empty());
        EXPECT_TRUE(withText(online.tree, "ORVAX OFFLINE").empty());

        const auto offline = laidOut(family, entryOf(fixedSample(), true), size);
        const auto banners = all(offline.tree, "OfflineBanner");
        ASSERT_EQ(banners.size(), 1u);
        // Half a point of slack allows for rounding in the banner's centring.
        EXPECT_NEAR(banners.front()->frame.midX(), size.width / 2, 0.5);
        EXPECT_NEAR(banners.front()->frame.midY(), size.height / 2, 0.5);
        EXPECT_EQ(withText(*banners.front(), "ORVAX OFFLINE").size(), 1u);
        EXPECT_EQ(withText(*banners.front(), "Open the Orvax app").size(), 1u);
        // The dashboard still renders beneath it.
        EXPECT_EQ(all(offline.tree, "OrvaxView").size(), 1u);
    }
}

TEST(OrvaxWidgetView, BannerTextsAndColours) {
    const auto r = laidOut(WidgetFamily::systemSmall, entryOf(fixedSample(), true), {170, 170});
    // These items come from the display list rather than the tree, so the test sees the fill and
    // text style as drawn.
    const auto title = test::textItems(r.displayList, "ORVAX OFFLINE");
    const auto hint = test::textItems(r.displayList, "Open the Orvax app");
    ASSERT_EQ(title.size(), 1u);
    ASSERT_EQ(hint.size(), 1u);
    // std::get throws if the fill is not a plain colour, and the exception fails the test.
    EXPECT_EQ(std::get<ui::Color>(title.front()->fill), HUD::amber);
    EXPECT_EQ(title.front()->style.font, ui::Font::system(10, ui::FontWeight::heavy, ui::FontDesign::monospaced));
    EXPECT_EQ(title.front()->style.tracking, 2);
    EXPECT_EQ(std::get<ui::Color>(hint.front()->fill), HUD::dim);
    EXPECT_EQ(hint.front()->style.font, ui::Font::system(8.5, ui::FontWeight::regular, ui::FontDesign::monospaced));
    // The banner's frame: 10 points of padding around the stack, 1-point amber rule.
    const auto banner = first(r.tree, "OfflineBanner");
    const auto titleNode = withText(*banner, "ORVAX OFFLINE");
    ASSERT_EQ(titleNode.size(), 1u);
    // Subtracting 1e-9 absorbs floating-point error in the 10-point padding.
    EXPECT_GE(titleNode.front()->frame.minX() - banner->frame.minX(), 10 - 1e-9);
}

// Whatever the record holds, the widget lays out and draws.
TEST(OrvaxWidgetView, AbsurdSnapshotsStillRender) {
    // These extremes go into the double fields and the 64-bit integer fields of the record.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double huge = std::numeric_limits<double>::max();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    std::string longText;
    // The piece is repeated 2000 times, giving one very long multi-byte string.
    for (int i = 0; i < 2000; ++i) longText += "日本語テレメトリー⚠°…";

    struct Case {
        const char* name;
        std::function<void(Snapshot&)> edit;
    };
    const std::vector<Case> cases = {
        {"all NaN", [&](Snapshot& s) {
             s.timestamp.sinceReferenceDate = nan;
             s.cpu = s.cpuTemp = s.memUsedGB = s.memTotalGB = nan;
         }},
        {"infinities", [&](Snapshot& s) {
             s.timestamp.sinceReferenceDate = inf;
             s.cpu = inf;
             s.cpuTemp = -inf;
             s.memUsedGB = inf;
             s.memTotalGB = inf;
         }},
        {"huge", [&](Snapshot& s) {
             s.timestamp.sinceReferenceDate = huge;
             s.cpu = huge;
             s.cpuTemp = huge;
             s.memUsedGB = huge;
             s.memTotalGB = 1e-300;
             s.battery.percent = i64max;
             s.memPressure = i64max;
         }},
        {"negative", [&](Snapshot& s) {
             s.timestamp.sinceReferenceDate = -huge;
             s.cpu = -huge;
             s.cpuTemp = -1e9;
             s.memUsedGB = -5;
             s.memTotalGB = -1;
             s.battery.percent = i64min;
             s.memPressure = i64min;
         }},
        {"zero", [&](Snapshot& s) { s = Snapshot{}; s.timestamp = {}; }},
        {"empty strings and arrays", [&](Snapshot& s) {
             s.chip.clear();
             s.cores.clear();
             s.cpuHistory.clear();
             s.tempHistory.clear();
             s.loadAvg.clear();
             s.netDownHistory.clear();
             s.netUpHistory.clear();
             s.procs.clear();
             s.sleepBlockers.clear();
             s.drives.clear();
         }},
        {"long non-ASCII", [&](Snapshot& s) {
             s.chip = longText;
             s.procs = {{.id = -1, .name = longText, .cpu = nan}};
             s.sleepBlockers = {longText};
             s.drives = {longText, ""};
         }},
    };
    // Every case is run for every family, both online and offline. SCOPED_TRACE names the
    // combination in any failure message.
    for (const Case& c : cases) {
        for (WidgetFamily family : host::allWidgetFamilies) {
            for (bool offline : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ' ' << host::familyName(family) << " offline " << offline);
                Snapshot s = fixedSample();
                c.edit(s);
                const ui::Size size = host::displaySize(family);
                const auto r = laidOut(family, entryOf(s, offline), size);
                EXPECT_EQ(all(r.tree, "OrvaxView").size(), 1u);
                // value() throws if rasterizing fails, which fails the test. The raster's pixel
                // size must be the point size rounded up at scale 1.
                const ui::Raster raster = ui::rasterize(r.displayList, {.scale = 1, .extendedRange = true, .cornerRadius = 22}).value();
                EXPECT_EQ(raster.width, static_cast<int>(std::ceil(size.width)));
                EXPECT_EQ(raster.height, static_cast<int>(std::ceil(size.height)));
            }
        }
    }
}

// The bundle's two views of one entry: the widget's (never live, no controls) and a live host's,
// whose close and eject reach the dashboard's buttons.
TEST(OrvaxWidgetView, LiveHostsGetTheLightAndTheirControls) {
    const host::WidgetBundle bundle = makeBundle();
    ASSERT_TRUE(bundle.liveView);
    const host::EntryHandle entry = entryHandle(entryOf(fixedSample(), false));
    const ui::Size size = host::displaySize(WidgetFamily::systemMedium);
    int closed = 0;
    // `closed` counts calls to close; eject accepts its argument and does nothing.
    const host::LiveHost window{.live = true, .close = [&] { ++closed; }, .eject = [](std::string) {}};

    // Three layouts of one entry: the widget's plain view, a live view with a default host, and a
    // live view with a live host.
    const auto still = ui::layout(bundle.view(entry, WidgetFamily::systemMedium), size, ui::defaultTextMeasurer());
    const auto idle = ui::layout(bundle.liveView(entry, WidgetFamily::systemMedium, {}), size, ui::defaultTextMeasurer());
    const auto live = ui::layout(bundle.liveView(entry, WidgetFamily::systemMedium, window), size, ui::defaultTextMeasurer());
    // A default host gets the same picture as the widget: SYNC shown and no buttons.
    for (const auto* r : {&still, &idle}) {
        EXPECT_TRUE(r->buttons.empty());
        EXPECT_EQ(withText(r->tree, "SYNC").size(), 1u);
        EXPECT_TRUE(withText(r->tree, "LIVE").empty());
    }
    EXPECT_EQ(withText(live.tree, "LIVE").size(), 1u);
    ASSERT_EQ(live.buttons.size(), 1u);
    EXPECT_EQ(live.buttons[0].name, "close");
    // A hit test at the centre of the close button must find a region whose action reaches
    // window.close.
    const ui::HitRegion* hit = live.hitTest({live.buttons[0].frame.midX(), live.buttons[0].frame.midY()});
    ASSERT_NE(hit, nullptr);
    hit->action();
    EXPECT_EQ(closed, 1);
    // The small layout has no close box, live or not.
    const auto small = ui::layout(bundle.liveView(entry, WidgetFamily::systemSmall, window),
                                  host::displaySize(WidgetFamily::systemSmall), ui::defaultTextMeasurer());
    EXPECT_TRUE(small.buttons.empty());
    EXPECT_EQ(withText(small.tree, "LIVE").size(), 1u);
}

}  // namespace
}  // namespace orvax
