// `render` and `tree`: ask the widget's provider for an entry as a host would, build the view of
// that entry for a family, and draw it to a file or print its placed tree.
#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string_view>

#include "foundation/Format.hpp"
#include "host/Bundle.hpp"
#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace host {

namespace {

// Limits that keep a bad request from asking for an unbounded image.
constexpr double maxPoints = 8192;          // per side
constexpr double maxScale = 16;
constexpr double maxDevicePixels = 64e6;    // width × height after scaling
constexpr double maxDeviceSide = 16384;     // cairo's surfaces stop at 32767

// The widget's outline: the host clips everything to it.
constexpr double widgetCornerRadius = 22;

// "systemSmall" → "small"; other families keep their full name.
std::string shortFamilyName(WidgetFamily family) {
    std::string name(familyName(family));
    if (name.starts_with("system") && name.size() > 6) {
        name.erase(0, 6);
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
    }
    return name;
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "WxH" with positive finite lengths in points.
std::optional<ui::Size> parseSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = parseNumber(text.substr(0, x));
    const auto h = parseNumber(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return ui::Size{*w, *h};
}

// What both commands draw: the entry the provider gives, the family and the widget's size.
struct Scene {
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size size;
    ui::View root;
};

// Parses the options shared by render and tree and asks the provider for the entry. Returns the
// exit code instead when the request cannot be served.
std::expected<Scene, int> makeScene(Invocation& inv) {
    const WidgetBundle& bundle = inv.bundle;
    if (!bundle.view) return std::unexpected(inv.failure("the widget offers no view"));

    TimelineProviderContext ctx;
    ctx.family = bundle.configuration.supportedFamilies.empty() ? WidgetFamily::systemSmall
                                                                : bundle.configuration.supportedFamilies.front();
    if (const auto name = inv.value("family")) {
        const auto family = parseFamily(*name);
        if (!family) return std::unexpected(inv.usageError("unknown family '" + *name + "'"));
        ctx.family = *family;
    }
    ctx.displaySize = displaySize(ctx.family);
    if (const auto text = inv.value("size")) {
        const auto size = parseSize(*text);
        if (!size || size->width > maxPoints || size->height > maxPoints)
            return std::unexpected(inv.usageError("--size wants WxH in points, each above 0 and at most " +
                                                  foundation::format("%.0f", maxPoints) + ", not '" + *text + "'"));
        ctx.displaySize = *size;
    }
    ctx.isPreview = inv.has("preview");
    if (const auto now = inv.value("now")) {
        const auto at = parseTime(*now);
        if (!at)
            return std::unexpected(
                inv.usageError("--now wants ISO-8601 UTC (2025-12-09T19:06:40Z) or Unix seconds, not '" + *now + "'"));
        inv.platform.clock = fixedClock(*at);
    }
    if (const auto file = inv.value("snapshot")) {
        if (inv.has("container")) return std::unexpected(inv.usageError("give --snapshot or --container, not both"));
        if (file->empty()) return std::unexpected(inv.usageError("--snapshot needs a file"));
        inv.platform.appGroup.documentOverride = std::filesystem::path(*file);
    }
    if (bundle.viewUnavailable)
        if (const auto why = bundle.viewUnavailable(ctx.family)) return std::unexpected(inv.failure(*why));

    EntryHandle entry;
    if (ctx.isPreview) {
        if (!bundle.snapshot) return std::unexpected(inv.failure("the widget offers no snapshot"));
        entry = bundle.snapshot(ctx, inv.platform);
    } else {
        if (!bundle.timeline) return std::unexpected(inv.failure("the widget offers no timeline"));
        Timeline<EntryHandle> timeline = bundle.timeline(ctx, inv.platform);
        if (timeline.entries.empty()) return std::unexpected(inv.failure("the timeline has no entry"));
        entry = std::move(timeline.entries.front());
    }
    return Scene{.family = ctx.family, .size = ctx.displaySize, .root = bundle.view(entry, ctx.family)};
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    return static_cast<bool>(f);
}

int runRender(Invocation& inv) {
    std::optional<ui::ImageFormat> format;
    std::string extension = "png";
    if (const auto name = inv.value("format")) {
        if (*name == "png") format = ui::ImageFormat::png;
        else if (*name == "svg") format = ui::ImageFormat::svg;
        else if (*name == "pdf") format = ui::ImageFormat::pdf;
        else return inv.usageError("--format wants png, svg or pdf, not '" + *name + "'");
        extension = *name;
    }
    double scale = 2;
    if (const auto text = inv.value("scale")) {
        const auto v = parseNumber(*text);
        if (!v || *v <= 0 || *v > maxScale)
            return inv.usageError("--scale wants a number above 0 and at most " + foundation::format("%.0f", maxScale) +
                                  ", not '" + *text + "'");
        scale = *v;
    }
    const auto output = inv.value("output");
    if (output && output->empty()) return inv.usageError("--output needs a file name");
    // Without --format, an output named *.svg or *.pdf says which.
    if (!format && output) {
        const std::string ext = std::filesystem::path(*output).extension().string();
        if (ext == ".svg") format = ui::ImageFormat::svg;
        else if (ext == ".pdf") format = ui::ImageFormat::pdf;
    }

    auto scene = makeScene(inv);
    if (!scene) return scene.error();
    const double pw = std::ceil(scene->size.width * scale), ph = std::ceil(scene->size.height * scale);
    if ((!format || *format == ui::ImageFormat::png) && (pw > maxDeviceSide || ph > maxDeviceSide || pw * ph > maxDevicePixels))
        return inv.usageError(foundation::format("a %.0fx%.0f pixel image is too large; lower --scale or --size", pw, ph));

    const std::string path = output ? *output : "orvax-" + shortFamilyName(scene->family) + "." + extension;
    const ui::RenderOptions options{.scale = scale, .extendedRange = inv.has("extended-range"),
                                    .cornerRadius = widgetCornerRadius};
    const auto bytes = ui::render(scene->root, scene->size, format.value_or(ui::ImageFormat::png), options);
    if (!bytes) return inv.failure(bytes.error());
    if (!writeFile(path, *bytes)) return inv.failure("cannot write '" + path + "'");
    return exitOK;
}

void printTree(std::ostream& out, const ui::PlacedNode& node, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.type
        << foundation::format(" (%g, %g) %gx%g", node.frame.minX(), node.frame.minY(), node.frame.width(),
                              node.frame.height());
    if (node.text) out << ' ' << foundation::jsonQuoted(*node.text);
    out << '\n';
    for (const ui::PlacedNode& child : node.children) printTree(out, child, depth + 1);
}

int runTree(Invocation& inv) {
    auto scene = makeScene(inv);
    if (!scene) return scene.error();
    const ui::LayoutResult result = ui::layout(scene->root, scene->size, ui::defaultTextMeasurer());
    if (inv.has("json")) inv.out << ui::toJSON(result.tree) << '\n';
    else printTree(inv.out, result.tree, 0);
    return exitOK;
}

// Options both commands take to choose what is drawn.
std::vector<Option> sceneOptions() {
    return {
        {"family", "F", "The family to draw: small (default), medium, large, extraLarge, or a full name (systemSmall)."},
        {"snapshot", "FILE", "Read FILE instead of the container's document, with the same decoding and age rules."},
        {"preview", "", "Draw the preview entry (the widget gallery's) instead of the timeline's."},
        {"now", "T", "Take T as the current time: ISO-8601 UTC or Unix seconds."},
        {"size", "WxH", "Draw at W x H points instead of the family's size."},
    };
}

}  // namespace

Command renderCommand() {
    std::vector<Option> options = sceneOptions();
    options.insert(options.end(), {
        {"scale", "N", "Device pixels per point for PNG (default 2)."},
        {"format", "FMT", "png (default), svg or pdf."},
        {"output", "FILE", "Write to FILE (default orvax-FAMILY.FMT in the current directory)."},
        {"extended-range", "", "Draw boosted colours brighter, clipped to the output's range."},
    });
    return {
        .name = "render",
        .summary = "Draw the widget for the current entry to a PNG, SVG or PDF file.",
        .description =
            "Asks the widget's provider for a timeline exactly as a host does (or for the preview), builds\n"
            "the view of its entry for the family and draws it at the family's size, clipped to the\n"
            "widget's rounded outline (radius 22 points, transparent outside).",
        .options = std::move(options),
        .run = runRender,
    };
}

Command treeCommand() {
    std::vector<Option> options = sceneOptions();
    options.push_back({"json", "", "Print the tree as JSON: type, frame {x, y, w, h}, text, children."});
    return {
        .name = "tree",
        .summary = "Print the laid-out view tree of the current entry, with every node's frame.",
        .description =
            "Builds the same view as render and prints each node's type, frame in points (origin at the\n"
            "widget's top-left corner) and shown text, indented by depth.",
        .options = std::move(options),
        .run = runTree,
    };
}

}  // namespace host
