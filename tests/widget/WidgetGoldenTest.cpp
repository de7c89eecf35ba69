// Golden images of the whole widget in each built family, rendered through the provider from a
// record with a fixed timestamp and a fixed clock, online and offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "tests/support/Golden.hpp"
#include "tests/support/TempDir.hpp"
#include "ui/Layout.hpp"
#include "ui/Render.hpp"
#include "widget/OrvaxProvider.hpp"
#include "widget/OrvaxWidgetView.hpp"

namespace orvax {
namespace {

// The entry for a container holding `s`, read `age` seconds after its timestamp.
OrvaxEntry entryFor(Snapshot s, double age) {
    const test::TempDir container;
    container.write("snapshot.json", encodeSnapshot(s).value());
    const host::Platform platform{
        .clock = host::fixedClock(foundation::Date::fromUnix(s.timestamp.unixTime() + age)),
        .appGroup = {.containerOverride = container.path()},
    };
    OrvaxEntry entry;
    OrvaxProvider(platform).getTimeline({}, [&](host::Timeline<OrvaxEntry> t) { entry = t.entries.at(0); });
    return entry;
}

// The entry for a container holding the sample record taken at a fixed moment, read
// `secondsAfterTimestamp` later.
OrvaxEntry entryAt(double secondsAfterTimestamp) {
    Snapshot s = Snapshot::preview();
    s.timestamp = foundation::Date::fromUnix(1'765'307'200);  // 2025-12-09T19:06:40Z
    return entryFor(s, secondsAfterTimestamp);
}

struct GoldenCase {
    const char* name;
    host::WidgetFamily family;
    ui::Size size;
    double age;  // seconds between the record's timestamp and the clock
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class WidgetGolden : public testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override {
        // The header shows the local time of day, in the locale's style: 24-hour here.
        setenv("TZ", "UTC", 1);
        setenv("LC_ALL", "C", 1);
        tzset();
    }
};

TEST_P(WidgetGolden, WidgetMatchesItsReference) {
    const auto [name, family, size, age] = GetParam();
    const OrvaxEntry entry = entryAt(age);
    // The record itself, not the sample that stands in for an unreadable one.
    ASSERT_EQ(entry.snapshot.timestamp, foundation::Date::fromUnix(1'765'307'200));
    ASSERT_EQ(entry.offline, age > 180);
    const std::string png = ui::render(OrvaxWidgetView{.family = family, .entry = entry}, size, ui::ImageFormat::png,
                                       {.scale = 2, .extendedRange = false, .cornerRadius = 22})
                                .value();
    EXPECT_TRUE(test::matchesGolden(png, std::string("widget/") + name));
}

// Medium, large and extra large at the heights their layouts need (176, 389 and 425 points).
INSTANTIATE_TEST_SUITE_P(
    Entries, WidgetGolden,
    testing::Values(GoldenCase{"small-online", host::WidgetFamily::systemSmall, {170, 170}, 60},
                    GoldenCase{"small-offline", host::WidgetFamily::systemSmall, {170, 170}, 600},
                    GoldenCase{"medium-online", host::WidgetFamily::systemMedium, {364, 176}, 60},
                    GoldenCase{"medium-offline", host::WidgetFamily::systemMedium, {364, 176}, 600},
                    GoldenCase{"large-online", host::WidgetFamily::systemLarge, {364, 389}, 60},
                    GoldenCase{"large-offline", host::WidgetFamily::systemLarge, {364, 389}, 600},
                    GoldenCase{"extraLarge-online", host::WidgetFamily::systemExtraLarge, {752, 425}, 60},
                    GoldenCase{"extraLarge-offline", host::WidgetFamily::systemExtraLarge, {752, 425}, 600}),
    [](const auto& info) {
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// A host's kept canvas, brought from picture to picture, holds what a fresh drawing of each
// gives: a missed change would leave stale pixels behind.
TEST(WidgetCanvas, FollowsEveryChangeAsAFreshDrawingWould) {
    Snapshot first = Snapshot::preview();
    first.timestamp = foundation::Date::fromUnix(1'765'307'200);
    Snapshot next = first;
    next.cpu = 0.93;
    next.cpuHistory.erase(next.cpuHistory.begin());
    next.cpuHistory.push_back(0.93);
    next.netDown *= 3;
    next.cpuTemp += 9;
    if (!next.procs.empty()) next.procs.pop_back();
    const ui::RenderOptions options{.scale = 2, .extendedRange = false, .cornerRadius = 22};
    for (auto family : {host::WidgetFamily::systemSmall, host::WidgetFamily::systemMedium, host::WidgetFamily::systemLarge,
                        host::WidgetFamily::systemExtraLarge}) {
        auto list = [&](const Snapshot& s, double age) {
            return ui::layout(OrvaxWidgetView{.family = family, .entry = entryFor(s, age)}, host::displaySize(family),
                              ui::defaultTextMeasurer(), options.scale)
                .displayList;
        };
        // Taking turns, as live records do, lets the canvas keep images of what recurs. The fresh
        // drawings come first: they share the canvas's kept images and would disturb them.
        const std::vector<ui::DisplayList> lists{list(first, 60), list(next, 61), list(first, 60),
                                                 list(next, 61),  list(next, 600), list(first, 60)};
        std::vector<ui::Raster> fresh;
        for (const ui::DisplayList& l : lists) fresh.push_back(ui::rasterize(l, options).value());
        ui::Canvas canvas;
        for (std::size_t n = 0; n < lists.size(); ++n) {
            ASSERT_TRUE(canvas.update(lists[n], options).has_value());
            const ui::Raster& kept = canvas.raster();
            ASSERT_EQ(kept.data.size(), fresh[n].data.size());
            int worst = 0;
            std::size_t off = 0;
            for (std::size_t i = 0; i < kept.data.size(); ++i) {
                const int d = std::abs(int(kept.data[i]) - int(fresh[n].data[i]));
                worst = std::max(worst, d);
                off += d > 3;
            }
            EXPECT_LE(worst, 16) << static_cast<int>(family);
            EXPECT_LE(off, kept.data.size() / 1000) << static_cast<int>(family);
        }
    }
}

}  // namespace
}  // namespace orvax
