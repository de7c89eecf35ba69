/*
 * Checks the widget's declared configuration and bundle, and how an entry is wrapped in a host
 * entry handle: its date and offline flag, getting the same entry back, a one-line summary and a
 * JSON member that keeps the chip text exactly. The last test bounds the summary's length and
 * checks how a long chip name is cut near a multibyte character.
 */
#include <gtest/gtest.h>

#include "widget/OrvaxWidget.hpp"

namespace orvax {
namespace {

TEST(OrvaxWidget, Declaration) {
    const host::WidgetConfiguration c = OrvaxWidget::configuration();
    EXPECT_EQ(c.kind, "OrvaxWidget");
    EXPECT_EQ(c.displayName, "Orvax Telemetry");
    EXPECT_EQ(c.description, "Sci-fi system monitor: CPU, GPU, memory, temperatures, battery and more.");
    using host::WidgetFamily;
    EXPECT_EQ(c.supportedFamilies, (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                                               WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}));
    EXPECT_TRUE(c.contentMarginsDisabled);
    EXPECT_FALSE(c.containerBackgroundRemovable);

    const host::WidgetBundle b = OrvaxWidgetBundle::body();
    EXPECT_EQ(b.configuration.kind, "OrvaxWidget");
    // placeholder, snapshot and timeline are tested together, so any one of them missing fails
    // this check.
    EXPECT_TRUE(b.placeholder && b.snapshot && b.timeline);
    std::vector<std::string> names;
    for (const host::Command& cmd : b.commands) names.push_back(cmd.name);
    // The commands must come in exactly this order with exactly these names.
    EXPECT_EQ(names, (std::vector<std::string>{"validate", "sample"}));
}

TEST(OrvaxWidget, EntryHandleCarriesTheEntry) {
    Snapshot s = Snapshot::preview();
    s.chip = "Chip \"X\"\nline two";
    // Half a second past the whole second, so both the summary and the JSON must keep the
    // milliseconds.
    s.timestamp = foundation::Date::fromUnix(1765307200.5);
    s.cpu = 0.42;
    const OrvaxEntry entry{foundation::Date::fromUnix(1765307300), s, true};
    const host::EntryHandle h = entryHandle(entry);
    EXPECT_EQ(h.date, entry.date);
    EXPECT_TRUE(h.offline);
    ASSERT_NE(orvaxEntry(h), nullptr);
    EXPECT_EQ(*orvaxEntry(h), entry);
    // A default-constructed handle carries no entry, and orvaxEntry returns null for it.
    EXPECT_EQ(orvaxEntry(host::EntryHandle{}), nullptr);

    // The summary stays on one line; the JSON keeps the chip exactly.
    EXPECT_EQ(h.summary.find('\n'), std::string::npos);
    // rfind with position 0 is a starts-with test. The newline in the chip turns into a space in
    // the summary, while the quotes stay as they are.
    EXPECT_EQ(h.summary.rfind("Chip \"X\" line two | taken 2025-12-09T19:06:40.500Z | CPU 42%", 0), 0u) << h.summary;
    ASSERT_EQ(h.jsonMembers.size(), 1u);
    EXPECT_EQ(h.jsonMembers[0].first, "snapshot");
    EXPECT_EQ(h.jsonMembers[0].second.rfind(
                  "{\"timestamp\": \"2025-12-09T19:06:40.500Z\", \"chip\": \"Chip \\\"X\\\"\\nline two\", \"cpu\": 0.42,", 0),
              0u)
        << h.jsonMembers[0].second;
}

TEST(OrvaxWidget, SummaryShortensLongChipNames) {
    Snapshot s = Snapshot::preview();
    s.chip = std::string(1000, 'x') + "\u00e9";
    // A 1000-byte chip cannot pass through whole: the line stays under 300 bytes.
    EXPECT_LT(summary(s).size(), 300u);
    // The expected line keeps 63 x's and drops both two-byte characters rather than half of one,
    // then adds an ellipsis.
    s.chip = std::string(63, 'x') + "\u00e9\u00e9";  // the cut falls inside a two-byte character
    const std::string line = summary(s);
    EXPECT_EQ(line.rfind(std::string(63, 'x') + "... | taken", 0), 0u) << line;
}

}  // namespace
}  // namespace orvax
