// `timeline`: asks the widget's provider for a timeline, as a host would, and prints it.
#include <ostream>

#include "foundation/Format.hpp"
#include "host/Bundle.hpp"

namespace host {

namespace {

// Entries are separated by one blank line. The reload line comes once, after all of them, and
// reads "none (preview)" whenever no reload date is given.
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
    // Each extra member's value is written as it stands, unquoted, so it must already be JSON
    // text; only the names are quoted here.
    for (const auto& [name, value] : e.jsonMembers) out << ", " << foundation::jsonQuoted(name) << ": " << value;
}

// The widget answers with one entry, so its members stand at the top level where scripts look for
// them (`date`, `offline`, the entry's data); a timeline of several entries also lists them all.
void printJSON(std::ostream& out, const TimelineProviderContext& ctx, const std::vector<EntryHandle>& entries,
               const std::optional<foundation::Date>& reload) {
    // The output begins with the first entry's members, when there is one, so that date and
    // offline are top-level keys; family and preview follow them.
    out << "{\n  ";
    if (!entries.empty()) {
        printEntryMembers(out, entries.front());
        out << ",\n  ";
    }
    out << "\"family\": " << foundation::jsonQuoted(familyName(ctx.family))
        << ",\n  \"preview\": " << (ctx.isPreview ? "true" : "false");
    // The entries array appears only for two or more entries and repeats the first. With one
    // entry, its members already stand at the top.
    if (entries.size() > 1) {
        out << ",\n  \"entries\": [";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            out << (i ? ",\n    {" : "\n    {");
            printEntryMembers(out, entries[i]);
            out << '}';
        }
        out << "\n  ]";
    }
    // A preview has no reload date, so this prints null.
    out << ",\n  \"reloadAfter\": "
        << (reload ? foundation::jsonQuoted(foundation::iso8601(*reload)) : std::string("null")) << "\n}\n";
}

int runTimeline(Invocation& inv) {
    const auto answer = askProvider(inv.bundle, inv.request, inv.platform);
    // A bundle without the provider function that was asked for ends the command in failure with
    // askProvider's message.
    if (!answer) return inv.failure(answer.error());
    if (inv.has("json")) printJSON(inv.out, answer->context, answer->entries, answer->reloadAfter);
    else printText(inv.out, answer->entries, answer->reloadAfter);
    return exitOK;
}

}  // namespace

// The shared list names which rows of the option table this command accepts. Size, scale and
// format are absent because runTimeline draws nothing.
Command timelineCommand() {
    return {
        .name = "timeline",
        .summary = "Print the timeline the widget gives its host: entries and the reload date.",
        .description =
            "Asks the widget's timeline provider for a timeline, exactly as a host does, and prints each\n"
            "entry's date, offline flag and summary, then the reload date. With --preview it asks for the\n"
            "preview snapshot instead (the widget gallery's), which has no reload date.",
        .options = {{"json", "", "Print JSON: date, offline, summary and data of the entry, family, preview, reloadAfter."}},
        .shared = {SharedOption::now, SharedOption::family, SharedOption::preview, SharedOption::snapshot, SharedOption::machine},
        .run = runTimeline,
    };
}

}  // namespace host
