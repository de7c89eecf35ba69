/*
 * Builds the widget's entries from the companion's snapshot document. current() finds the shared
 * file, reads and decodes it, and marks the result offline by its age. getSnapshot and getTimeline
 * hand that entry to the host, and placeholder uses the sample instead.
 */
#include "widget/OrvaxProvider.hpp"

#include "snapshot/SnapshotFile.hpp"
#include "widget/SharedStore.hpp"

namespace orvax {

OrvaxEntry OrvaxProvider::placeholder(const host::TimelineProviderContext&) const {
    return {platform_.now(), Snapshot::preview(), false};
}

void OrvaxProvider::getSnapshot(const host::TimelineProviderContext& context,
                                const std::function<void(OrvaxEntry)>& completion) const {
    completion(context.isPreview ? placeholder(context) : current());
}

void OrvaxProvider::getTimeline(const host::TimelineProviderContext&,
                                const std::function<void(host::Timeline<OrvaxEntry>)>& completion) const {
    OrvaxEntry entry = current();
    // The reload date comes from a second clock reading, taken after current() has read the file,
    // so it can be slightly later than the entry's own date.
    const foundation::Date reload = platform_.now().adding(refreshInterval);
    host::Timeline<OrvaxEntry> timeline;
    timeline.entries.push_back(std::move(entry));
    timeline.policy = host::TimelineReloadPolicy::after(reload);
    completion(std::move(timeline));
}

OrvaxEntry OrvaxProvider::current() const {
    // Failures are not reported: whatever goes wrong, the widget shows the sample, offline.
    const auto fallback = [&] { return OrvaxEntry{platform_.now(), Snapshot::preview(), true}; };
    const auto url = SharedStore::fileURL(platform_.appGroup);
    if (!url) return fallback();
    const auto bytes = readDocument(*url);
    if (!bytes) return fallback();
    auto snapshot = decodeSnapshot(*bytes);
    if (!snapshot) return fallback();
    const foundation::Date now = platform_.now();
    // Age is measured in seconds. A timestamp later than now gives a negative age, so that entry
    // stays online.
    const double age = now.sinceReferenceDate - snapshot->timestamp.sinceReferenceDate;
    return {now, std::move(*snapshot), age > stalenessLimit};
}

}  // namespace orvax
