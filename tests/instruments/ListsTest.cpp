// The process list, the sleep guard and the footer: their rows, texts and truncation, and
// untrusted names kept within their rows.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "hud/HUD.hpp"
#include "instruments/HUDFooter.hpp"
#include "instruments/ProcessList.hpp"
#include "instruments/SleepGuard.hpp"
#include "tests/support/FakeTextMeasurer.hpp"
#include "tests/support/PlacedTree.hpp"
#include "ui/Render.hpp"

namespace orvax {
namespace {

using namespace orvax::test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps = 1e-6;

// Names a snapshot may carry: long, right-to-left, combining, emoji, control characters.
const std::vector<std::string>& hostileNames() {
    // A function-local static, so every test shares one list and the returned reference stays
    // valid. The empty name comes last.
    static const std::vector<std::string> names = {
        std::string(500, 'W'),
        "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u05e2\u05d5\u05dc\u05dd \u0627\u0644\u0639\u0627\u0644\u0645 \u05e9\u05dc\u05d5\u05dd",
        "\u202eevil\u202c-" + std::string(60, 'x'),
        "e\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301a\u0308\u0308\u0308\u0308\u0308" + std::string(80, 'z'),
        "\U0001F600\U0001F680\U0001F9D1\u200D\U0001F4BB rocket",
        "tab\there\nnew line\rcarriage\x01\x1f\x7f end",
        "",
    };
    return names;
}

// A snapshot whose process list is its only set field.
Snapshot withProcs(std::vector<Snapshot::Proc> procs) {
    Snapshot s;
    s.procs = std::move(procs);
    return s;
}

TEST(ProcessList, RowColourBarAndValue) {
    struct Case {
        double cpu;
        ui::Color colour;
        double bar;
        std::string value;
    };
    // The colour is cyan below 50, amber from 50 to below 90 and red from 90 up. The bar is cpu /
    // 100 clamped to [0, 1], so 3.5 gives 0.035, 250 gives 1 and -40 gives 0. The value is five
    // characters wide with one decimal, for example "  3.5" and "250.0". NaN counts as cyan with
    // an empty bar, and infinity as red with a full bar.
    const Case cases[] = {
        {49.9, HUD::cyan, 0.499, " 49.9"}, {50, HUD::amber, 0.5, " 50.0"}, {89.9, HUD::amber, 0.899, " 89.9"},
        {90, HUD::red, 0.9, " 90.0"},      {250, HUD::red, 1, "250.0"},    {0, HUD::cyan, 0, "  0.0"},
        {3.5, HUD::cyan, 0.035, "  3.5"},  {-40, HUD::cyan, 0, "-40.0"},   {nan, HUD::cyan, 0, "  nan"},
        {inf, HUD::red, 1, "  inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpu);
        EXPECT_EQ(ProcessList::rowColor(c.cpu), c.colour);
        EXPECT_NEAR(ProcessList::barFraction(c.cpu), c.bar, 1e-12);
        EXPECT_EQ(ProcessList::valueText(c.cpu), c.value);
        // One process with pid 7 and count 5, so the single row's track can be looked up by its
        // first GeometryReader.
        const auto r = ui::layout(ProcessList{.s = withProcs({{7, "proc", c.cpu}}), .count = 5}, {340, 120}, fixedPitch());
        // The load bar within its 70-point track, the value in the plain row colour.
        const auto* track = first(r.tree, "GeometryReader");
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->frame.width(), 70);
        EXPECT_EQ(track->frame.height(), 4);
        // The track holds two rectangles, and the second is the fill: 49.9 gives 70 × 0.499 =
        // 34.93 points, starting no further left than the track.
        const auto bars = all(*track, "Rectangle");
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_NEAR(bars[1]->frame.width(), 70 * c.bar, 1e-9);
        EXPECT_GE(bars[1]->frame.minX(), track->frame.minX());
        EXPECT_EQ(*colorOf(textItem(r.displayList, c.value)->fill), c.colour);
    }
}

// Only the first `count` processes in array order, always `count` × 15 points of height.
TEST(ProcessList, RowsAndClaimedHeight) {
    struct Case {
        std::size_t procs;
        std::int64_t count;
        std::size_t rows;
        double height;
    };
    // The height is count × 15 whatever the number of processes: 0 processes with count 5 still
    // claim 75 points. Counts of 0 and -3 give no rows and no height, and 100,000 processes still
    // show only 5 rows.
    const Case cases[] = {{0, 5, 0, 75}, {3, 5, 3, 75}, {5, 5, 5, 75}, {7, 5, 5, 75}, {4, 0, 0, 0}, {4, -3, 0, 0}, {100'000, 5, 5, 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.procs) + " of " + std::to_string(c.count));
        std::vector<Snapshot::Proc> procs(c.procs);
        // Names p0, p1, … make each row findable by its index; the cpu of 1 keeps every row the
        // same colour.
        for (std::size_t i = 0; i < c.procs; ++i) procs[i] = {static_cast<std::int32_t>(i), "p" + std::to_string(i), 1};
        const auto r = ui::layout(ProcessList{.s = withProcs(procs), .count = c.count}, {340, 200}, fixedPitch());
        const auto* section = first(r.tree, "HUDSection");
        // The section's first child holds the title row at index 0 and the list's frame at index
        // 1.
        const auto& list = section->children.at(0).children.at(1);  // the list's frame
        EXPECT_EQ(list.frame.height(), c.height);
        const auto rows = all(list, "frame");
        std::vector<const ui::PlacedNode*> rowFrames;
        for (const auto* f : rows)
            if (f->frame.height() == 12 && f->frame.width() == 340) rowFrames.push_back(f);
        ASSERT_EQ(rowFrames.size(), c.rows);
        for (std::size_t i = 0; i < c.rows; ++i) {
            // Row i starts 15·i below the list's top, which leaves 3 points between 12-point rows.
            EXPECT_NEAR(rowFrames[i]->frame.minY(), list.frame.minY() + 15.0 * static_cast<double>(i), eps);
            EXPECT_EQ(withText(*rowFrames[i], "p" + std::to_string(i)).size(), 1u);
        }
    }
}

// A name of any kind is cut to one line inside its column; the bar and the value keep their
// widths and the row its 12 points. With the real text engine.
TEST(ProcessList, UntrustedNamesStayInTheirRow) {
    std::vector<Snapshot::Proc> procs;
    // Each hostile name gets cpu 12800 and a pid equal to its index.
    for (const auto& name : hostileNames()) procs.push_back({static_cast<std::int32_t>(procs.size()), name, 12800});
    const auto r = ui::layout(ProcessList{.s = withProcs(procs), .count = static_cast<std::int64_t>(procs.size())},
                              {349, 200}, ui::defaultTextMeasurer());
    const auto tracks = all(r.tree, "GeometryReader");
    ASSERT_EQ(tracks.size(), procs.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tracks[i]->frame.width(), 70);
        // The track ends at 349 − 36 − 6 = 307: the 36-point value column and a 6-point gap sit
        // after it.
        EXPECT_NEAR(tracks[i]->frame.maxX(), 349 - 36 - 6, eps);
        // Track centres step by exactly 15, so no name, however long or odd, makes its row taller.
        EXPECT_NEAR(tracks[i]->frame.midY(), tracks[0]->frame.midY() + 15.0 * static_cast<double>(i), eps);
    }
    for (const auto* text : itemsOf<ui::TextItem>(r.displayList)) {
        const auto& t = std::get<ui::TextItem>(text->content);
        EXPECT_LE(t.lines.size(), 1u);
        EXPECT_LE(t.frame.maxX(), 349 + eps);
        EXPECT_GE(t.frame.minX(), -eps);
    }
    // 12800 % (a hundred busy cores) stays one line, cut, in its 36-point column.
    for (const auto* text : itemsOf<ui::TextItem>(r.displayList)) {
        const auto& t = std::get<ui::TextItem>(text->content);
        // The value text is the only semibold text in the list, so its weight is used to find it.
        if (t.style.font.weight == ui::FontWeight::semibold) {
            EXPECT_LE(t.frame.width(), 36);
            ASSERT_EQ(t.lines.size(), 1u);
            // The full value "12800.0" is wider than 36 points, so it is cut to one line that
            // still begins with its leading digits.
            EXPECT_TRUE(t.lines[0].text.starts_with("1280")) << t.lines[0].text;
        }
    }
}

struct GuardCase {
    const char* name;
    std::vector<std::string> drives, blockers;
    bool eject;
    std::string trailing;
    // tags is the expected number of eject buttons, one per drive row that shows an EJECT tag.
    std::vector<std::string> shown;  // texts below the title row, in order
    std::size_t tags;
};

TEST(SleepGuard, RowsByWhatKeepsTheMachineAwake) {
    // The trailing word is CLEAR only when there are no drives and no blockers. Each drive gets a
    // row reading "blocks deep sleep", plus EJECT when onEject is set, and all blockers share one
    // row joined by middle dots after the drives. The 40-point block holds three plain drive rows,
    // two with eject, or one drive with a blocker row, and the last drive row shown carries "+N"
    // for the drives left out.
    const GuardCase cases[] = {
        {"all clear", {}, {}, false, "CLEAR", {"Nothing keeps the Mac awake"}, 0},
        {"all clear with eject", {}, {}, true, "CLEAR", {"Nothing keeps the Mac awake"}, 0},
        {"one drive", {"USB"}, {}, false, "ATTENTION", {"USB", "blocks deep sleep"}, 0},
        {"one drive, eject", {"USB"}, {}, true, "ATTENTION", {"USB", "blocks deep sleep", "EJECT"}, 1},
        {"blockers only", {}, {"A", "B", "C"}, false, "ATTENTION", {"A \u00b7 B \u00b7 C"}, 0},
        {"drives first", {"X", "Y"}, {"Claude"}, false, "ATTENTION", {"X", "blocks deep sleep", "Y", "blocks deep sleep", "Claude"}, 0},
        // Past what the block holds: the last row that fits counts the rest.
        {"four drives", {"A", "B", "C", "D"}, {}, false, "ATTENTION",
         {"A", "blocks deep sleep", "B", "blocks deep sleep", "C", "blocks deep sleep", "+1"}, 0},
        {"three drives, eject", {"A", "B", "C"}, {}, true, "ATTENTION",
         {"A", "blocks deep sleep", "EJECT", "B", "blocks deep sleep", "+1", "EJECT"}, 2},
        {"two drives, eject and a blocker", {"A", "B"}, {"Z"}, true, "ATTENTION",
         {"A", "blocks deep sleep", "+1", "EJECT", "Z"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot s;
        s.drives = c.drives, s.sleepBlockers = c.blockers;
        // An empty std::function stands for no eject handler, so no tags or hit regions are drawn.
        const SleepGuard guard{.s = s, .onEject = c.eject ? [](std::string) {} : std::function<void(std::string)>()};
        EXPECT_EQ(guard.trailing(), c.trailing);
        const auto r = ui::layout(guard, {349, 80}, fixedPitch());
        std::vector<std::string> shown = texts(r.tree);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[0], "SLEEP GUARD");
        EXPECT_EQ(shown[1], c.trailing);
        // Drops the title and the trailing word so that only the block's texts are compared.
        shown.erase(shown.begin(), shown.begin() + 2);
        // The all-clear label is a Label, not a Text.
        if (guard.allClear()) shown.insert(shown.begin(), first(r.tree, "Label")->text.value());
        EXPECT_EQ(shown, c.shown);
        // r.buttons holds one hit region per EJECT tag.
        EXPECT_EQ(r.buttons.size(), c.tags);
        EXPECT_EQ(all(r.tree, "Label").size(), guard.allClear() ? 1u : 0u);
    }
}

// Pressing the second row's tag ejects the second drive, once; the hit region names the action
// and sits in the row with the drive's name.
TEST(SleepGuard, EjectTagsCallWithTheirDrive) {
    Snapshot s;
    s.drives = {"First", "Second"};
    std::vector<std::string> ejected;
    const auto r = ui::layout(SleepGuard{.s = s, .onEject = [&](std::string d) { ejected.push_back(std::move(d)); }},
                              {349, 80}, fixedPitch());
    ASSERT_EQ(r.buttons.size(), 2u);
    for (const auto& b : r.buttons) EXPECT_EQ(b.name, "eject");
    // Hit-testing the centre of the second region and running its action must pass "Second"
    // exactly once.
    const auto* hit = r.hitTest(ui::Point{r.buttons[1].frame.midX(), r.buttons[1].frame.midY()});
    ASSERT_NE(hit, nullptr);
    hit->action();
    EXPECT_EQ(ejected, std::vector<std::string>{"Second"});
    const auto buttons = all(r.tree, "Button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->action, "eject");
    // The amber tag ends the row, the drive name on the same line.
    const auto* name = firstWithText(r.tree, "Second");
    // The name and its tag are centred on the same line to within 1 point.
    EXPECT_NEAR(name->frame.midY(), buttons[1]->frame.midY(), 1);
    // The serialised tree must carry the action name so that a host can route the click.
    EXPECT_NE(ui::toJSON(r.tree).find("\"action\":\"eject\""), std::string::npos);
}

// Whatever the drives and blockers, the content stays inside the 40-point block, and untrusted
// names keep to one line within the panel's width. With the real text engine.
TEST(SleepGuard, ContentNeverLeavesItsBlock) {
    // 100,000 blockers test that the joined blocker text stays bounded.
    const std::vector<std::string> manyBlockers(100'000, "blocker");
    for (std::size_t drives : {0u, 1u, 2u, 3u, 4u, 7u, 100'000u})
        for (const auto* blockers : {static_cast<const std::vector<std::string>*>(nullptr), &hostileNames(), &manyBlockers})
            for (bool eject : {false, true}) {
                Snapshot s;
                // Drive names cycle through the hostile names with the index appended, so drives
                // past the seventh still differ.
                for (std::size_t i = 0; i < drives; ++i) s.drives.push_back(hostileNames()[i % hostileNames().size()] + std::to_string(i));
                if (blockers) s.sleepBlockers = *blockers;
                const std::string what = std::to_string(drives) + " drives, " + std::to_string(s.sleepBlockers.size()) +
                                         " blockers" + (eject ? ", eject" : "");
                const auto r = ui::layout(SleepGuard{.s = s, .onEject = eject ? [](std::string) {} : std::function<void(std::string)>()},
                                          {349, 120}, ui::defaultTextMeasurer());
                const auto* section = first(r.tree, "HUDSection");
                const auto& block = section->children.at(0).children.at(1);
                // The block keeps 40 points of height for every mix of drives, blockers and eject.
                EXPECT_EQ(block.frame.height(), 40) << what;
                for (const auto* n : descendants(block)) {
                    EXPECT_LE(n->frame.maxY(), block.frame.maxY() + eps) << what << ": " << n->type;
                    EXPECT_LE(n->frame.maxX(), 349 + eps) << what << ": " << n->type;
                    EXPECT_GE(n->frame.minX(), -eps) << what << ": " << n->type;
                }
                for (const auto* text : itemsOf<ui::TextItem>(r.displayList))
                    EXPECT_LE(std::get<ui::TextItem>(text->content).lines.size(), 1u) << what;
                // blockerText stays within maxBlockerBytes + 64 bytes even with 100,000 blockers.
                EXPECT_LE(SleepGuard{.s = s}.blockerText().size(), SleepGuard::maxBlockerBytes + 64) << what;
            }
}

TEST(HUDFooter, Texts) {
    struct Case {
        double uptime;
        std::vector<double> loadAvg;
        std::string up, load;
    };
    // 42000 s is 11 h 40 min, giving "11:40", and 90061 s is 1 d 1 h 1 min 1 s, giving "1d 01:01",
    // so seconds are dropped. NaN gives "00:00". Only the first three load averages are printed,
    // with one decimal each, and "--" fills each missing one.
    const Case cases[] = {
        {42000, {5.6, 6.1, 7.0}, "UPTIME 11:40", "LOAD 5.6 6.1 7.0"},
        {90061, {0.04, 12.26, 100}, "UPTIME 1d 01:01", "LOAD 0.0 12.3 100.0"},
        {0, {1, 2, 3, 4, 5}, "UPTIME 00:00", "LOAD 1.0 2.0 3.0"},
        // Fewer than three: nothing is read past the end.
        {60, {1.5}, "UPTIME 00:01", "LOAD 1.5 -- --"},
        {nan, {}, "UPTIME 00:00", "LOAD -- -- --"},
        {-90061, {-1, nan, inf}, "UPTIME -1:-1", "LOAD -1.0 nan inf"},
    };
    for (const auto& c : cases) {
        Snapshot s;
        s.uptime = c.uptime, s.loadAvg = c.loadAvg;
        const HUDFooter footer{.s = s};
        EXPECT_EQ(footer.uptimeText(), c.up);
        EXPECT_EQ(footer.loadText(), c.load);
    }
}

// Uptime at the left edge, load at the right; one dim 8-point line with 0.8 tracking, also
// when a load average prints hundreds of digits.
TEST(HUDFooter, OneLineAcrossItsContainer) {
    // 1e300 printed with one decimal runs to hundreds of digits, yet the footer text must still
    // stay on one line.
    for (double load : {5.6, 1e300}) {
        SCOPED_TRACE(load);
        Snapshot s;
        s.uptime = 42000, s.loadAvg = {load, load, load};
        const auto r = ui::layout(HUDFooter{.s = s}, {349, 100}, ui::defaultTextMeasurer());
        const auto* footer = first(r.tree, "HUDFooter");
        // The footer claims 9.5 points of height, one line of its 8-point text.
        EXPECT_NEAR(footer->frame.height(), 9.5, eps);
        const auto* up = firstWithText(r.tree, "UPTIME 11:40");
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->frame.minX(), 0);
        const auto textNodes = all(r.tree, "Text");
        ASSERT_EQ(textNodes.size(), 2u);
        // The second text, the load, ends exactly at the container's right edge.
        EXPECT_NEAR(textNodes[1]->frame.maxX(), 349, eps);
        for (const auto* item : itemsOf<ui::TextItem>(r.displayList)) {
            const auto& t = std::get<ui::TextItem>(item->content);
            EXPECT_EQ(t.style.font, ui::Font::system(8, ui::FontWeight::medium, ui::FontDesign::monospaced));
            EXPECT_EQ(t.style.tracking, 0.8);
            EXPECT_EQ(*colorOf(t.fill), HUD::dim);
            EXPECT_EQ(t.lines.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace orvax
