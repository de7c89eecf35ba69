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
#include "host/Drawing.hpp"
#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace host {

namespace {

// The widget's outline: the host clips everything to it.
constexpr double widgetCornerRadius = 22;

// Truncates or creates the file. close flushes, so the final stream check also catches a write
// that failed on flush, not only a failed open.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    return static_cast<bool>(f);
}

}  // namespace

std::string shortFamilyName(WidgetFamily family) {
    std::string name(familyName(family));
    // Drops the six-letter prefix and lowers the next letter by ASCII offset: "systemSmall"
    // becomes "Small", then 'S' - 'A' + 'a' gives "small". The size check keeps a bare "system"
    // unchanged instead of indexing an empty string.
    if (name.starts_with("system") && name.size() > 6) {
        name.erase(0, 6);
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
    }
    return name;
}

std::expected<Scene, DrawFailure> makeScene(const WidgetBundle& bundle, const Request& request,
                                            const Platform& platform, WidgetFamily family, const LiveHost* live) {
    // The checks run in order: no view at all, then the bundle's own reason for refusing this
    // family, and only then the provider is asked.
    if (!bundle.view) return std::unexpected(DrawFailure{exitFailure, "the widget offers no view"});
    if (bundle.viewUnavailable)
        if (const auto why = bundle.viewUnavailable(family)) return std::unexpected(DrawFailure{exitFailure, *why});
    Request one = request;
    // The copy narrows the request to the one family, so the provider answers for exactly the
    // family being drawn.
    one.families = {family};
    auto answer = askProvider(bundle, one, platform);
    if (!answer) return std::unexpected(DrawFailure{exitFailure, answer.error()});
    if (answer->entries.empty()) return std::unexpected(DrawFailure{exitFailure, "the timeline has no entry"});
    const TimelineProviderContext& ctx = answer->context;
    const EntryHandle& entry = answer->entries.front();
    // Family and size come from the provider's context rather than the argument. The live view is
    // used only when a live host is given and the bundle has a liveView; otherwise the plain view
    // is built.
    return Scene{.family = ctx.family,
                 .size = ctx.displaySize,
                 .root = live && bundle.liveView ? bundle.liveView(entry, ctx.family, *live) : bundle.view(entry, ctx.family),
                 .reloadAfter = answer->reloadAfter};
}

LiveHost inertLiveHost() {
    // A live host whose close and eject callbacks do nothing, so the live view can be built
    // without a window behind it.
    return {.live = true, .close = [] {}, .eject = [](std::string) {}};
}

ui::ImageFormat imageFormat(const Request& r) {
    if (r.format) return *r.format;
    // Without --format, an output named *.svg or *.pdf says which.
    if (r.output) {
        // The extension match is exact, so an output without an extension, or with any other one,
        // falls through to PNG.
        const std::string ext = r.output->extension().string();
        if (ext == ".svg") return ui::ImageFormat::svg;
        if (ext == ".pdf") return ui::ImageFormat::pdf;
    }
    return ui::ImageFormat::png;
}

std::string extension(ui::ImageFormat format) {
    switch (format) {
        case ui::ImageFormat::svg: return "svg";
        case ui::ImageFormat::pdf: return "pdf";
        case ui::ImageFormat::png: break;
    }
    // PNG has no case of its own and falls out of the switch to this return.
    return "png";
}

namespace {

ui::RenderOptions renderOptions(const Request& r) {
    // Scale defaults to 2 device pixels per point; the corner radius is the widget outline every
    // format is clipped to.
    return {.scale = r.scale.value_or(2), .extendedRange = r.extendedRange, .cornerRadius = widgetCornerRadius};
}

}  // namespace

std::expected<ui::DisplayList, DrawFailure> sceneDisplayList(const Scene& scene, const Request& r) {
    const ui::ImageFormat format = imageFormat(r);
    const ui::RenderOptions options = renderOptions(r);
    // Only a raster has a pixel size to check, so SVG and PDF skip this. A bad size is a usage
    // error, while a failed render is a plain failure.
    if (format == ui::ImageFormat::png)
        if (const auto problem = rasterProblem(scene.size, options.scale))
            return std::unexpected(DrawFailure{exitUsage, *problem});
    auto list = ui::renderList(scene.root, scene.size, format, options);
    if (!list) return std::unexpected(DrawFailure{exitFailure, list.error()});
    return std::move(*list);
}

std::expected<std::string, DrawFailure> drawDisplayList(const ui::DisplayList& list, const Request& r, ui::Canvas* canvas) {
    // A kept canvas is used only for PNG: it is updated from the list and its raster encoded.
    // Vector formats, or no canvas, encode the list from scratch.
    if (canvas && imageFormat(r) == ui::ImageFormat::png) {
        if (const auto drawn = canvas->update(list, renderOptions(r)); !drawn)
            return std::unexpected(DrawFailure{exitFailure, drawn.error()});
        auto bytes = ui::encodePNG(canvas->raster());
        if (!bytes) return std::unexpected(DrawFailure{exitFailure, bytes.error()});
        return std::move(*bytes);
    }
    auto bytes = ui::encode(list, imageFormat(r), renderOptions(r));
    if (!bytes) return std::unexpected(DrawFailure{exitFailure, bytes.error()});
    return std::move(*bytes);
}

std::expected<std::string, DrawFailure> drawScene(const Scene& scene, const Request& r) {
    const auto list = sceneDisplayList(scene, r);
    if (!list) return std::unexpected(list.error());
    // No canvas is passed, so each call draws the whole picture.
    return drawDisplayList(*list, r);
}

namespace {

// Reports a failure as the command's exit code.
int report(Invocation& inv, const DrawFailure& f) {
    return f.code == exitUsage ? inv.usageError(f.message) : inv.failure(f.message);
}

int runRender(Invocation& inv) {
    const Request& r = inv.request;
    const auto scene = makeScene(inv.bundle, r, inv.platform, r.family(inv.bundle.configuration));
    if (!scene) return report(inv, scene.error());
    const auto bytes = drawScene(*scene, r);
    if (!bytes) return report(inv, bytes.error());
    const std::string path =
        r.output ? r.output->string() : "orvax-" + shortFamilyName(scene->family) + "." + extension(imageFormat(r));
    if (!writeFile(path, *bytes)) return inv.failure("cannot write '" + path + "'");
    return exitOK;
}

// Pre-order, depth-first: each line is indented two spaces per level, then the type, origin and
// size via %g. For example, a node at depth 1 placed at 16,16 with size 100 by 20 and text Hi
// prints as   Text (16, 16) 100x20 "Hi".
void printTree(std::ostream& out, const ui::PlacedNode& node, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.type
        << foundation::format(" (%g, %g) %gx%g", node.frame.minX(), node.frame.minY(), node.frame.width(),
                              node.frame.height());
    if (node.text) out << ' ' << foundation::jsonQuoted(*node.text);
    if (node.action) out << " action=" << foundation::jsonQuoted(*node.action);
    out << '\n';
    for (const ui::PlacedNode& child : node.children) printTree(out, child, depth + 1);
}

int runTree(Invocation& inv) {
    // The inert host is passed only with --window; otherwise makeScene builds the plain view.
    const LiveHost window = inertLiveHost();
    const auto scene = makeScene(inv.bundle, inv.request, inv.platform, inv.request.family(inv.bundle.configuration),
                                 inv.has("window") ? &window : nullptr);
    if (!scene) return report(inv, scene.error());
    // Layout uses layoutGrid rather than --scale, so the printed frames do not depend on a drawing
    // scale.
    const ui::LayoutResult result = ui::layout(scene->root, scene->size, ui::defaultTextMeasurer(), layoutGrid);
    if (inv.has("json")) inv.out << ui::toJSON(result.tree) << '\n';
    else printTree(inv.out, result.tree, 0);
    return exitOK;
}

// What both commands take to choose what is drawn.
const std::vector<SharedOption> sceneOptions = {SharedOption::family, SharedOption::snapshot, SharedOption::preview,
                                                SharedOption::now, SharedOption::size, SharedOption::machine};

}  // namespace

Command renderCommand() {
    std::vector<SharedOption> shared = sceneOptions;
    // Render adds the drawing options to the scene options; tree takes the scene options alone.
    shared.insert(shared.end(), {SharedOption::scale, SharedOption::format, SharedOption::output, SharedOption::extendedRange});
    return {
        .name = "render",
        .summary = "Draw the widget for the current entry to a PNG, SVG or PDF file.",
        .description =
            "Asks the widget's provider for a timeline exactly as a host does (or for the preview), builds\n"
            "the view of its entry for the family and draws it at the family's size, clipped to the\n"
            "widget's rounded outline (radius 22 points, transparent outside).",
        .shared = std::move(shared),
        .run = runRender,
    };
}

Command treeCommand() {
    return {
        .name = "tree",
        .summary = "Print the laid-out view tree of the current entry, with every node's frame.",
        .description =
            "Builds the same view as render and prints each node's type, frame in points (origin at the\n"
            "widget's top-left corner) and shown text, indented by depth.",
        .options = {{"json", "", "Print the tree as JSON: type, frame {x, y, w, h}, text, children."},
                    {"window", "", "Build the view as `orvax window` shows it: live, with its buttons and their actions."}},
        .shared = sceneOptions,
        .run = runTree,
    };
}

}  // namespace host
