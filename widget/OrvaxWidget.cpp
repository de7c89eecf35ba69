/*
 * Describes the widget to the host and builds the bundle the command-line host runs. Each bundle
 * callback makes a fresh OrvaxProvider from the host's platform and converts every resulting
 * OrvaxEntry into an EntryHandle. The handle carries the date, the offline flag, a one-line
 * summary, a JSON member and the entry itself, which orvaxEntry recovers for the view functions.
 */
#include "widget/OrvaxWidget.hpp"

#include "foundation/Format.hpp"
#include "foundation/Utf8.hpp"
#include "hud/HUD.hpp"
#include "widget/OrvaxProvider.hpp"
#include "widget/SharedStore.hpp"
#include "widget/OrvaxWidgetView.hpp"

namespace orvax {

host::WidgetConfiguration OrvaxWidget::configuration() {
    using host::WidgetFamily;
    return {
        .kind = kind,
        .displayName = "Orvax Telemetry",
        .description = "Sci-fi system monitor: CPU, GPU, memory, temperatures, battery and more.",
        .supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                              WidgetFamily::systemExtraLarge},
        .contentMarginsDisabled = true,
        .containerBackgroundRemovable = false,
    };
}

namespace {

// Keeps a one-line text on one line and of reasonable length, whatever the document holds.
std::string oneLine(std::string_view text, std::size_t maxBytes) {
    // Cut at a character boundary so no partial UTF-8 sequence is left behind.
    const std::string_view kept = foundation::utf8::truncated(text, maxBytes);
    std::string out;
    for (char c : kept) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes below 0x20 and DEL become spaces, so a newline or tab in the text cannot
        // break the line. Bytes of 0x80 and above pass through, so multibyte characters survive.
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    // The ellipsis is added only when bytes were dropped, so a 70-byte chip comes out as at most
    // 64 bytes plus "...".
    if (kept.size() < text.size()) out += "...";
    return out;
}

}  // namespace

std::string summary(const Snapshot& s) {
    // Only the chip goes through oneLine. Fractions are scaled to percentages, so a cpu of 0.37
    // prints as "CPU 37%".
    return oneLine(s.chip, 64) +
           foundation::format(" | taken %s | CPU %.0f%% GPU %.0f%% | MEM %.1f/%.1f GB | %.0f C | down %s up %s | %s",
                              foundation::iso8601(s.timestamp).c_str(), s.cpu * 100, s.gpu * 100, s.memUsedGB,
                              s.memTotalGB, s.cpuTemp, HUD::rate(s.netDown).c_str(), HUD::rate(s.netUp).c_str(),
                              HUD::thermalText(s.thermalState).c_str());
}

std::string summaryJSON(const Snapshot& s) {
    using foundation::jsonNumber;
    using foundation::jsonQuoted;
    // Unlike in summary, the chip is quoted whole, without truncation. thermalState and
    // battery.percent go through std::to_string rather than jsonNumber.
    return "{\"timestamp\": " + jsonQuoted(foundation::iso8601(s.timestamp)) + ", \"chip\": " + jsonQuoted(s.chip) +
           ", \"cpu\": " + jsonNumber(s.cpu) + ", \"gpu\": " + jsonNumber(s.gpu) +
           ", \"memUsedGB\": " + jsonNumber(s.memUsedGB) + ", \"memTotalGB\": " + jsonNumber(s.memTotalGB) +
           ", \"cpuTemp\": " + jsonNumber(s.cpuTemp) + ", \"thermalState\": " + std::to_string(s.thermalState) +
           ", \"batteryPercent\": " + std::to_string(s.battery.percent) + ", \"netDown\": " + jsonNumber(s.netDown) +
           ", \"netUp\": " + jsonNumber(s.netUp) + ", \"uptime\": " + jsonNumber(s.uptime) + "}";
}

// value keeps the whole entry, so the views get the full snapshot while the host reads only the
// summaries.
host::EntryHandle entryHandle(const OrvaxEntry& entry) {
    return {
        .date = entry.date,
        .offline = entry.offline,
        .summary = summary(entry.snapshot),
        .jsonMembers = {{"snapshot", summaryJSON(entry.snapshot)}},
        .value = entry,
    };
}

// The pointer form of any_cast yields null unless the held type is exactly OrvaxEntry.
const OrvaxEntry* orvaxEntry(const host::EntryHandle& handle) { return std::any_cast<OrvaxEntry>(&handle.value); }

host::WidgetBundle OrvaxWidgetBundle::body() {
    host::WidgetBundle bundle;
    bundle.programName = "orvax";
    bundle.version = ORVAX_VERSION;
    bundle.configuration = OrvaxWidget::configuration();
    bundle.placeholder = [](const host::TimelineProviderContext& ctx, const host::Platform& platform) {
        return entryHandle(OrvaxProvider(platform).placeholder(ctx));
    };
    bundle.snapshot = [](const host::TimelineProviderContext& ctx, const host::Platform& platform) {
        host::EntryHandle handle;
        // The completion runs inside getSnapshot, so handle is filled before it is returned.
        OrvaxProvider(platform).getSnapshot(ctx, [&](OrvaxEntry e) { handle = entryHandle(e); });
        return handle;
    };
    bundle.timeline = [](const host::TimelineProviderContext& ctx, const host::Platform& platform) {
        host::Timeline<host::EntryHandle> out;
        OrvaxProvider(platform).getTimeline(ctx, [&](host::Timeline<OrvaxEntry> t) {
            // Entries keep their order, and the reload policy is copied unchanged.
            for (const OrvaxEntry& e : t.entries) out.entries.push_back(entryHandle(e));
            out.policy = t.policy;
        });
        return out;
    };
    // The root view of an entry, for the hosts that draw.
    bundle.view = widgetView;
    bundle.liveView = liveWidgetView;
    bundle.viewUnavailable = layoutUnavailable;
    // Gives the same path the provider reads, including the host's override.
    bundle.sharedFile = [](const host::Platform& platform) { return SharedStore::fileURL(platform.appGroup); };
    bundle.commands = {validateCommand(), sampleCommand()};
    return bundle;
}

}  // namespace orvax
