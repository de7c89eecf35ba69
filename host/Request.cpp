/*
 * Parses and checks the options that several commands share, then turns a parsed Request into a
 * Platform and into the provider's answer. Each option value goes through applyOption, which
 * validates it and stores it in the Request. checkRequest then refuses combinations such as a
 * snapshot with a container. Numbers pass through parseNumber, which accepts only a whole, finite
 * strtod result. The size and scale limits from the header are enforced here, and again by
 * rasterProblem on the resulting pixel counts.
 */
#include "host/Request.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/Format.hpp"
#include "host/Bundle.hpp"

namespace host {

namespace {

// The whole text must be consumed, so "2x", "3pt" or an empty string give nothing. strtod's "inf"
// and "nan" parse but are refused as not finite.
std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "WxH" with positive finite lengths in points.
std::optional<ui::Size> parseSize(const std::string& text) {
    // The first x or X splits the sides: "300x200" gives 300 by 200, while "3x2x1" fails because
    // "2x1" is not a whole number.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = parseNumber(text.substr(0, x));
    const auto h = parseNumber(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return ui::Size{*w, *h};
}

// Device pixels along one side, as the raster backend rounds them.
double devicePixels(double points, double scale) { return std::ceil(points * scale - 1e-6); }

}  // namespace

// rows is indexed by the enum's value, so its order must follow SharedOption's declaration order.
// Only family is marked repeatable, matching applyOption, which appends families and overwrites
// every other member.
const Option& optionOf(SharedOption option) {
    static const Option rows[] = {
        {"family", "F",
         "The family: small (default), medium, large, extraLarge, or a full name (systemSmall).", true},
        {"container", "DIR",
         "Use DIR as the application-group container (overrides $ORVAX_CONTAINER and $XDG_RUNTIME_DIR/orvax)."},
        {"snapshot", "FILE", "Read FILE instead of the container's document, with the same decoding and age rules."},
        {"preview", "", "Ask for the preview entry (the widget gallery's) instead of the timeline's."},
        {"now", "T", "Take T as the current time: ISO-8601 UTC or Unix seconds."},
        {"size", "WxH", "Draw at W x H points instead of the family's size."},
        {"scale", "N", "Device pixels per point for PNG (default 2)."},
        {"format", "FMT", "png (default), svg or pdf."},
        {"output", "FILE", "Write to FILE (default orvax-FAMILY.FMT in the current directory)."},
        {"extended-range", "", "Draw boosted colours brighter, clipped to the output's range."},
        {"machine", "NAME",
         "Show the machine a companion writes as NAME: the container's subdirectory NAME (with --container DIR, DIR/NAME)."},
    };
    return rows[static_cast<std::size_t>(option)];
}

// The last --family given wins. Without one, the widget's first supported family is used, or
// systemSmall when the widget lists none.
WidgetFamily Request::family(const WidgetConfiguration& configuration) const {
    if (!families.empty()) return families.back();
    return configuration.supportedFamilies.empty() ? WidgetFamily::systemSmall : configuration.supportedFamilies.front();
}

Platform Request::platform(Platform base) const {
    if (now) base.clock = fixedClock(*now);
    if (container) base.appGroup.containerOverride = *container;
    // The container is applied before the machine so that --container DIR with --machine NAME
    // gives DIR/NAME. Without --container, containerURL falls back to $ORVAX_CONTAINER or
    // $XDG_RUNTIME_DIR/orvax, and when none resolves the machine name is not applied.
    if (machine)
        if (const auto root = base.appGroup.containerURL()) base.appGroup.containerOverride = *root / *machine;
    if (snapshot) base.appGroup.documentOverride = *snapshot;
    return base;
}

std::optional<std::string> rasterProblem(ui::Size size, double scale) {
    // Sides are rounded up: 170x170 points at scale 2 give 340x340 pixels and pass. 8192x8192 at
    // scale 2 gives 16384 per side, each at the limit, but about 268 million pixels in all, over
    // maxDevicePixels.
    const double pw = devicePixels(size.width, scale), ph = devicePixels(size.height, scale);
    // Written negated so that a NaN side also counts as empty.
    if (!(pw >= 1 && ph >= 1))
        return foundation::format("a %gx%g point image at scale %g has no pixels; raise --scale or --size", size.width,
                                  size.height, scale);
    if (pw > maxDeviceSide || ph > maxDeviceSide || pw * ph > maxDevicePixels)
        return foundation::format("a %.0fx%.0f pixel image is too large; lower --scale or --size", pw, ph);
    return std::nullopt;
}

std::expected<void, std::string> applyOption(SharedOption option, const std::string& value, Request& r) {
    using std::unexpected;
    switch (option) {
        case SharedOption::family: {
            const auto family = parseFamily(value);
            if (!family) return unexpected("unknown family '" + value + "'");
            // Families accumulate in order; every other option below replaces the earlier value,
            // so its last occurrence counts.
            r.families.push_back(*family);
            return {};
        }
        case SharedOption::container:
            if (value.empty()) return unexpected("--container needs a directory");
            r.container = std::filesystem::path(value);
            return {};
        case SharedOption::snapshot:
            if (value.empty()) return unexpected("--snapshot needs a file");
            r.snapshot = std::filesystem::path(value);
            return {};
        case SharedOption::preview: r.preview = true; return {};
        case SharedOption::now: {
            const auto at = parseTime(value);
            if (!at) return unexpected("--now wants ISO-8601 UTC (2025-12-09T19:06:40Z) or Unix seconds, not '" + value + "'");
            r.now = *at;
            return {};
        }
        case SharedOption::size: {
            const auto size = parseSize(value);
            // Each side must be above 0 (checked in parseSize) and at most maxPoints, so
            // "9000x100" is refused here.
            if (!size || size->width > maxPoints || size->height > maxPoints)
                return unexpected("--size wants WxH in points, each above 0 and at most " +
                                  foundation::format("%.0f", maxPoints) + ", not '" + value + "'");
            r.size = *size;
            return {};
        }
        case SharedOption::scale: {
            const auto v = parseNumber(value);
            if (!v || *v <= 0 || *v > maxScale)
                return unexpected("--scale wants a number above 0 and at most " + foundation::format("%.0f", maxScale) +
                                  ", not '" + value + "'");
            r.scale = *v;
            return {};
        }
        case SharedOption::format:
            if (value == "png") r.format = ui::ImageFormat::png;
            else if (value == "svg") r.format = ui::ImageFormat::svg;
            else if (value == "pdf") r.format = ui::ImageFormat::pdf;
            else return unexpected("--format wants png, svg or pdf, not '" + value + "'");
            return {};
        case SharedOption::output:
            if (value.empty()) return unexpected("--output needs a file name");
            r.output = std::filesystem::path(value);
            return {};
        case SharedOption::extendedRange: r.extendedRange = true; return {};
        case SharedOption::machine:
            if (!isMachineName(value))
                return unexpected("--machine wants a name of 1 to 64 letters, digits, '.', '_' or '-' (not first), not '" + value + "'");
            r.machine = value;
            return {};
    }
    // Reached only for a value outside the enum, and then nothing changes.
    return {};
}

std::expected<void, std::string> checkRequest(const Request& r) {
    // A named document replaces the container's, so a container or machine given with it is
    // refused rather than left without effect.
    if (r.snapshot && r.container) return std::unexpected("give --snapshot or --container, not both");
    if (r.snapshot && r.machine) return std::unexpected("give --snapshot or --machine, not both");
    return {};
}

std::expected<ProviderAnswer, std::string> askProvider(const WidgetBundle& bundle, const Request& request,
                                                       const Platform& platform) {
    ProviderAnswer answer;
    TimelineProviderContext& ctx = answer.context;
    ctx.family = request.family(bundle.configuration);
    // The context gets the --size override, else the family's own display size.
    ctx.displaySize = request.size.value_or(displaySize(ctx.family));
    ctx.isPreview = request.preview;
    if (ctx.isPreview) {
        // A preview is a single snapshot, not a timeline: there is nothing to reload.
        if (!bundle.snapshot) return std::unexpected("the widget offers no snapshot");
        // A preview yields exactly one entry and leaves reloadAfter empty, which the timeline
        // printer shows as "none (preview)".
        answer.entries.push_back(bundle.snapshot(ctx, platform));
    } else {
        if (!bundle.timeline) return std::unexpected("the widget offers no timeline");
        Timeline<EntryHandle> timeline = bundle.timeline(ctx, platform);
        // Entries are moved out in the provider's order; reloadAfter is the policy's not-before
        // date.
        answer.entries = std::move(timeline.entries);
        answer.reloadAfter = timeline.policy.date;
    }
    return answer;
}

bool isMachineName(std::string_view name) {
    // Refusing a leading dot rules out "." and "..", and with no '/' allowed the name is always a
    // single subdirectory of the container. For example, "lab-01" passes, while ".hidden", "-x"
    // and "a/b" fail.
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    // The character ranges are tested directly, so only ASCII letters and digits pass.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

std::optional<foundation::Date> parseTime(const std::string& text) {
    foundation::Date d;
    if (!foundation::parseDate(text, d)) return std::nullopt;
    // Only times that can be written back as ISO-8601 (years 0000 to 9999).
    if (!(std::fabs(d.unixTime()) <= 253402300799.0)) return std::nullopt;
    return d;
}

}  // namespace host
