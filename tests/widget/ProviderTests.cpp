/*
 * Tests for OrvaxProvider reading the snapshot document from a temporary container, with a fixed
 * or adjustable clock. Each timeline call reads and decodes the document again. A record at most
 * 180 seconds old is shown online; an older record is shown offline. A missing, unreadable or
 * invalid document gives the preview sample, offline. Each timeline holds one entry dated at the
 * request time and asks to be reloaded 60 seconds later. Previews and placeholders always show the
 * sample, online. SharedStore::fileURL is checked for its order of lookups through the overrides
 * and the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "snapshot/Snapshot.hpp"
#include "tests/support/TempDir.hpp"
#include "widget/OrvaxProvider.hpp"
#include "widget/SharedStore.hpp"

namespace orvax {
namespace {

using foundation::Date;
using test::TempDir;

// The document's name inside a container.
const std::filesystem::path document = "snapshot.json";

const Date now = Date::fromUnix(1765307200);  // 2025-12-09T19:06:40Z

// A complete, distinctive record taken `age` seconds before `now`.
Snapshot recordAged(double age) {
    // The changed fields make this record differ from the sample, so equality checks can tell
    // which one the provider returned.
    Snapshot s = Snapshot::preview();
    s.timestamp = now.adding(-age);
    s.chip = "Test Chip";
    s.cpu = 0.5;
    s.drives = {"Backup"};
    return s;
}

class Provider : public ::testing::Test {
protected:
    // The provider as the host sees it: fixed clock, the temporary container (or none).
    OrvaxProvider provider(bool withContainer = true) const {
        // The fixed clock makes every age and reload date exact.
        host::Platform platform{.clock = host::fixedClock(now)};
        // An empty override falls back to the environment, which must not point anywhere real.
        if (withContainer) platform.appGroup.containerOverride = container.path();
        return OrvaxProvider(platform);
    }
    // Systemlarge at 364 by 382 points; `preview` selects the provider's preview path.
    static host::TimelineProviderContext context(bool preview = false) {
        return {.family = host::WidgetFamily::systemLarge, .displaySize = {364, 382}, .isPreview = preview};
    }
    // The count is checked right after the call, so the completion must run exactly once before
    // getTimeline returns.
    host::Timeline<OrvaxEntry> timeline(const OrvaxProvider& p) const {
        int calls = 0;
        host::Timeline<OrvaxEntry> result;
        p.getTimeline(context(), [&](host::Timeline<OrvaxEntry> t) {
            ++calls;
            result = std::move(t);
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
    OrvaxEntry snapshot(const OrvaxProvider& p, bool preview) const {
        int calls = 0;
        OrvaxEntry result;
        p.getSnapshot(context(preview), [&](OrvaxEntry e) {
            ++calls;
            result = std::move(e);
        });
        EXPECT_EQ(calls, 1);
        return result;
    }

    void SetUp() override {
        // Without a container override the provider must find no container at all.
        unsetenv("ORVAX_CONTAINER");
        unsetenv("XDG_RUNTIME_DIR");
    }

    // A fresh TempDir is made for each test, because gtest builds a new fixture for every test.
    TempDir container;
};

TEST_F(Provider, Situations) {
    // Encoded once, then cut short or has a key renamed, to make documents that are almost valid.
    const std::string valid = encodeSnapshot(recordAged(0)).value();
    enum class Expect { sampleOffline, recordOnline, recordOffline };
    const struct {
        const char* name;
        std::function<void(const TempDir&)> setUp;
        bool withContainer;
        double age;  // of the record written, when one is
        Expect expect;
    } cases[] = {
        {"no container", [](auto&) {}, false, 0, Expect::sampleOffline},
        {"no file", [](auto&) {}, true, 0, Expect::sampleOffline},
        {"unreadable (a directory)", [](auto& c) { std::filesystem::create_directory(c / document); }, true, 0,
         Expect::sampleOffline},
        {"empty file", [](auto& c) { c.write(document, ""); }, true, 0, Expect::sampleOffline},
        {"not JSON", [](auto& c) { c.write(document, "snapshot"); }, true, 0, Expect::sampleOffline},
        {"JSON array", [](auto& c) { c.write(document, "[]"); }, true, 0, Expect::sampleOffline},
        {"truncated", [&](auto& c) { c.write(document, valid.substr(0, valid.size() / 2)); }, true, 0, Expect::sampleOffline},
        {"without drives", [&](auto& c) { c.write(document, test::replaced(valid, "\"drives\"", "\"drivez\"")); }, true, 0,
         Expect::sampleOffline},
        {"without battery.full", [&](auto& c) { c.write(document, test::replaced(valid, "\"full\"", "\"fill\"")); }, true, 0,
         Expect::sampleOffline},
        {"fresh", [](auto& c) { c.write(document, encodeSnapshot(recordAged(0)).value()); }, true, 0, Expect::recordOnline},
        {"exactly 180 s old", [](auto& c) { c.write(document, encodeSnapshot(recordAged(180)).value()); }, true, 180,
         Expect::recordOnline},
        {"180.5 s old", [](auto& c) { c.write(document, encodeSnapshot(recordAged(180.5)).value()); }, true, 180.5,
         Expect::recordOffline},
        {"181 s old", [](auto& c) { c.write(document, encodeSnapshot(recordAged(181)).value()); }, true, 181, Expect::recordOffline},
        {"a day old", [](auto& c) { c.write(document, encodeSnapshot(recordAged(86400)).value()); }, true, 86400, Expect::recordOffline},
        {"an hour ahead", [](auto& c) { c.write(document, encodeSnapshot(recordAged(-3600)).value()); }, true, -3600,
         Expect::recordOnline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's document, so each case starts from an empty container.
        container.remove(document);
        c.setUp(container);
        const OrvaxProvider p = provider(c.withContainer);

        const host::Timeline<OrvaxEntry> t = timeline(p);
        ASSERT_EQ(t.entries.size(), 1u);
        const OrvaxEntry& e = t.entries.front();
        EXPECT_EQ(e.date, now);  // the time of the request, never the record's timestamp
        // Every situation gets the same policy: reload 60 seconds after the request.
        EXPECT_EQ(t.policy, host::TimelineReloadPolicy::after(now.adding(60)));
        if (c.expect == Expect::sampleOffline) {
            EXPECT_EQ(e.snapshot, Snapshot::preview());
        } else {
            // With `now` fixed, recordAged(c.age) rebuilds exactly the record that was written, so
            // it can be compared field by field.
            EXPECT_EQ(e.snapshot, recordAged(c.age));
        }
        // Age 180 counts as online but 180.5 does not. A record dated in the future (age -3600)
        // also counts as online.
        EXPECT_EQ(e.offline, c.expect != Expect::recordOnline);

        // Outside previews, getSnapshot answers with the timeline's entry.
        EXPECT_EQ(snapshot(p, false), e);

        // Previews and placeholders show the sample, online, whatever the container holds.
        const OrvaxEntry sample{now, Snapshot::preview(), false};
        EXPECT_EQ(snapshot(p, true), sample);
        EXPECT_EQ(p.placeholder(context()), sample);
    }
}

// One provider is used for all three reads, so any caching of the first result would fail the
// second and third checks.
TEST_F(Provider, ReadsAfreshOnEveryCall) {
    const OrvaxProvider p = provider();
    container.write(document, encodeSnapshot(recordAged(10)).value());
    EXPECT_EQ(timeline(p).entries.at(0).snapshot.chip, "Test Chip");
    container.remove(document);
    EXPECT_EQ(timeline(p).entries.at(0).snapshot, Snapshot::preview());
    Snapshot other = recordAged(10);
    other.chip = "Other";
    container.write(document, encodeSnapshot(other).value());
    EXPECT_EQ(timeline(p).entries.at(0), (OrvaxEntry{now, other, false}));
}

// The clock lambda reads `at` by reference, so moving `at` after the provider is built shows
// whether the provider asks the clock at call time.
TEST_F(Provider, UsesTheClockForEveryDecision) {
    container.write(document, encodeSnapshot(recordAged(0)).value());
    Date at = now;
    host::Platform platform{.clock = [&] { return at; }};
    platform.appGroup.containerOverride = container.path();
    const OrvaxProvider p(platform);
    // At 181 seconds the age is past the 180-second limit, and both the entry's date and the
    // reload date follow the new time.
    at = now.adding(181);  // the same file, read later, is stale
    const auto t = timeline(p);
    EXPECT_TRUE(t.entries.at(0).offline);
    EXPECT_EQ(t.entries.at(0).date, at);
    EXPECT_EQ(t.policy.date, at.adding(60));
}

// A documentOverride wins over a containerOverride. Among the environment variables,
// ORVAX_CONTAINER wins over XDG_RUNTIME_DIR, which adds an orvax subdirectory. With neither set
// there is no file at all.
TEST(SharedStore, FileURLInTheContainer) {
    EXPECT_EQ(SharedStore::fileURL(host::AppGroup{std::filesystem::path("/srv/group")}),
              std::filesystem::path("/srv/group/snapshot.json"));
    // A document named by the host stands in for the container's.
    EXPECT_EQ(SharedStore::fileURL(host::AppGroup{.containerOverride = "/srv/group", .documentOverride = "/x/doc.json"}),
              std::filesystem::path("/x/doc.json"));
    unsetenv("ORVAX_CONTAINER");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SharedStore::fileURL(), std::nullopt);
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(SharedStore::fileURL(), std::filesystem::path("/run/user/1000/orvax/snapshot.json"));
    setenv("ORVAX_CONTAINER", "/tmp/shared", 1);
    EXPECT_EQ(SharedStore::fileURL(), std::filesystem::path("/tmp/shared/snapshot.json"));
    // Both variables are cleared again so that the tests that follow find no container.
    unsetenv("ORVAX_CONTAINER");
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace orvax
