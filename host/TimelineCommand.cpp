// `timeline`: asks the widget's provider for a timeline, as a host would, and prints it.
#include <ostream>

#include "foundation/Format.hpp"
#include "host/Bundle.hpp"

namespace host {

namespace {

void printText(std::ostream& out, const std::vector<EntryHandle>& entries, const std::optional<foundation::Date>& reload) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryHandle& e = entries[i];
        if (i) out << '\n';
        out << "date:         " << foundation::iso8601(e.date) << '\n'
            << "offline:      " << (e.offline ? "yes" : "no") << '\n'
            << "summary:      " << e.summary << '\n';
    }
    out << "reload after: " << (reload ? foundation::iso8601(*reload) : std::string("none (preview)")) << '\n';
}

void printEntryMembers(std::ostream& out, const EntryHandle& e) {
    out << "\"date\": " << foundation::jsonQuoted(foundation::iso8601(e.date))
        << ", \"offline\": " << (e.offline ? "true" : "false")
        << ", \"summary\": " << foundation::jsonQuoted(e.summary);
    for (const auto& [name, value] : e.jsonMembers) out << ", " << foundation::jsonQuoted(name) << ": " << value;
}

// The widget answers with one entry, so its members stand at the top level where scripts look for
// them (`date`, `offline`, the entry's data); a timeline of several entries also lists them all.
void printJSON(std::ostream& out, const TimelineProviderContext& ctx, const std::vector<EntryHandle>& entries,
               const std::optional<foundation::Date>& reload) {
    out << "{\n  ";
    if (!entries.empty()) {
        printEntryMembers(out, entries.front());
        out << ",\n  ";
    }
    out << "\"family\": " << foundation::jsonQuoted(familyName(ctx.family))
        << ",\n  \"preview\": " << (ctx.isPreview ? "true" : "false");
    if (entries.size() > 1) {
        out << ",\n  \"entries\": [";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out << (i ? ",\n    {" : "\n    {");
            printEntryMembers(out, entries[i]);
            out << '}';
        }
        out << "\n  ]";
    }
    out << ",\n  \"reloadAfter\": "
        << (reload ? foundation::jsonQuoted(foundation::iso8601(*reload)) : std::string("null")) << "\n}\n";
}

int runTimeline(Invocation& inv) {
    const WidgetBundle& bundle = inv.bundle;
    TimelineProviderContext ctx;
    ctx.family = bundle.configuration.supportedFamilies.empty() ? WidgetFamily::systemSmall
                                                                : bundle.configuration.supportedFamilies.front();
    if (const auto name = inv.value("family")) {
        const auto family = parseFamily(*name);
        if (!family) return inv.usageError("unknown family '" + *name + "'");
        ctx.family = *family;
    }
    ctx.displaySize = displaySize(ctx.family);
    ctx.isPreview = inv.has("preview");
    if (const auto now = inv.value("now")) {
        const auto at = parseTime(*now);
        if (!at) return inv.usageError("--now wants ISO-8601 UTC (2025-12-09T19:06:40Z) or Unix seconds, not '" + *now + "'");
        inv.platform.clock = fixedClock(*at);
    }
    if (const auto file = inv.value("snapshot")) {
        if (inv.has("container")) return inv.usageError("give --snapshot or --container, not both");
        if (file->empty()) return inv.usageError("--snapshot needs a file");
        inv.platform.appGroup.documentOverride = std::filesystem::path(*file);
    }

    std::vector<EntryHandle> entries;
    std::optional<foundation::Date> reload;
    if (ctx.isPreview) {
        // A preview is a single snapshot, not a timeline: there is nothing to reload.
        if (!bundle.snapshot) return inv.failure("the widget offers no snapshot");
        entries.push_back(bundle.snapshot(ctx, inv.platform));
    } else {
        if (!bundle.timeline) return inv.failure("the widget offers no timeline");
        Timeline<EntryHandle> timeline = bundle.timeline(ctx, inv.platform);
        entries = std::move(timeline.entries);
        reload = timeline.policy.date;
    }
    if (inv.has("json")) printJSON(inv.out, ctx, entries, reload);
    else printText(inv.out, entries, reload);
    return exitOK;
}

}  // namespace

Command timelineCommand() {
    return {
        .name = "timeline",
        .summary = "Print the timeline the widget gives its host: entries and the reload date.",
        .description =
            "Asks the widget's timeline provider for a timeline, exactly as a host does, and prints each\n"
            "entry's date, offline flag and summary, then the reload date. With --preview it asks for the\n"
            "preview snapshot instead (the widget gallery's), which has no reload date.",
        .options =
            {
                {"json", "", "Print JSON: date, offline, summary and data of the entry, family, preview, reloadAfter."},
                {"now", "T", "Take T as the current time: ISO-8601 UTC or Unix seconds."},
                {"family", "F", "The family asked for: systemSmall (small), systemMedium, systemLarge, systemExtraLarge."},
                {"preview", "", "Ask for the preview snapshot (isPreview) instead of a timeline."},
                {"snapshot", "FILE", "Read FILE instead of the container's document, with the same decoding and age rules."},
            },
        .run = runTimeline,
    };
}

}  // namespace host
