// `gallery`: what a widget gallery shows. Every family the widget offers, in the order it declares
// them, drawn from its preview entry; one offline example; and, for PNG, the families side by
// side in one picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ReplaceFile.hpp"
#include "host/Bundle.hpp"
#include "host/Drawing.hpp"
#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace host {

namespace {

namespace fs = std::filesystem;

// Between the widgets of the side-by-side picture, as a host spaces them.
constexpr double galleryGap = 24;

// The families' rasters left to right, top-aligned, `gap` device pixels apart, on transparency.
ui::Raster sideBySide(const std::vector<ui::Raster>& rasters, int gap) {
    // Width is the sum of widths plus one gap between each pair, and height is the tallest. For
    // example, 340 and 720 pixels with a gap of 48 give 1108. Input that is empty yields a 0 by 0
    // raster.
    ui::Raster out;
    for (const ui::Raster& r : rasters) {
        out.width += r.width + (out.width > 0 ? gap : 0);
        out.height = std::max(out.height, r.height);
    }
    out.stride = out.width * 4;
    // Four bytes per pixel, all zero, so uncovered areas, including below shorter rasters, stay
    // transparent.
    out.data.assign(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height), 0);
    int x = 0;
    for (const ui::Raster& r : rasters) {
        // Each row is copied on its own because source and destination strides differ.
        for (int y = 0; y < r.height; ++y)
            std::memcpy(out.data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.stride) + static_cast<std::size_t>(x) * 4,
                        r.data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride),
                        static_cast<std::size_t>(r.width) * 4);
        x += r.width + gap;
    }
    return out;
}

int runGallery(Invocation& inv) {
    const WidgetBundle& bundle = inv.bundle;
    // Defaults to the current directory. An explicitly empty value is a usage error, and a missing
    // directory is reported as unreadable input.
    const fs::path dir = inv.value("output-dir").value_or(".");
    if (dir.empty()) return inv.usageError("--output-dir needs a directory");
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return inv.unreadable("no directory " + dir.string());
    std::vector<WidgetFamily> families;
    for (WidgetFamily f : bundle.configuration.supportedFamilies)
        if (!bundle.viewUnavailable || !bundle.viewUnavailable(f)) families.push_back(f);
    if (families.empty()) return inv.failure("the widget offers no family to draw");

    const Request& r = inv.request;
    const ui::ImageFormat format = imageFormat(r);
    const double scale = r.scale.value_or(2);
    // Every family's raster size is checked before any file is written, so a --scale that is too
    // large writes nothing.
    if (format == ui::ImageFormat::png)
        for (WidgetFamily f : families)
            if (const auto problem = rasterProblem(displaySize(f), scale)) return inv.usageError(*problem);

    const auto write = [&](const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        if (const auto done = foundation::replaceFile(path, bytes); !done) return inv.failure(done.error());
        inv.out << path.string() << '\n';
        return exitOK;
    };
    // makeScene failures always exit as failures, while drawScene keeps its own usage code. With a
    // raster requested, the scene is laid out again at the scale and rasterized without extended
    // range for the composite, and a failure there leaves that family's file unwritten.
    const auto draw = [&](const Request& request, WidgetFamily family, const std::string& name, ui::Raster* raster) {
        const auto scene = makeScene(bundle, request, inv.platform, family);
        if (!scene) return inv.failure(scene.error().message);
        const auto bytes = drawScene(*scene, request);
        if (!bytes) return bytes.error().code == exitUsage ? inv.usageError(bytes.error().message) : inv.failure(bytes.error().message);
        if (raster) {
            const ui::LayoutResult laid = ui::layout(scene->root, scene->size, ui::defaultTextMeasurer(), scale);
            auto pixels = ui::rasterize(laid.displayList, {.scale = scale, .extendedRange = false, .cornerRadius = 22});
            if (!pixels) return inv.failure(pixels.error());
            *raster = std::move(*pixels);
        }
        // Written only after the picture and, when asked for, the raster both succeeded.
        return write(name, *bytes);
    };

    const std::string ext = std::string(".").append(extension(format));
    Request preview = r;
    preview.preview = true;
    // One slot per family, filled only for PNG and consumed by the composite.
    std::vector<ui::Raster> rasters(families.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
        const std::string name = "orvax-gallery-" + shortFamilyName(families[i]) + ext;
        if (const int code = draw(preview, families[i], name, format == ui::ImageFormat::png ? &rasters[i] : nullptr)) return code;
    }
    // Offline: the timeline of a widget without a usable document. A directory never is one.
    Request offline = r;
    offline.preview = false;
    offline.snapshot = dir;
    const Platform platform = inv.platform;
    // draw reads inv.platform, so the offline platform is swapped in for this one call. It is
    // restored before the result is checked, so a failure does not leave it changed.
    inv.platform = offline.platform(platform);
    const int code = draw(offline, families.front(), "orvax-gallery-" + shortFamilyName(families.front()) + "-offline" + ext, nullptr);
    inv.platform = platform;
    if (code) return code;

    if (format != ui::ImageFormat::png) return exitOK;
    // The gap is given in points and converted to device pixels: 24 at scale 2 is 48.
    const auto png = ui::encodePNG(sideBySide(rasters, static_cast<int>(std::lround(galleryGap * scale))));
    if (!png) return inv.failure(png.error());
    return write("orvax-gallery" + ext, *png);
}

}  // namespace

Command galleryCommand() {
    return {
        .name = "gallery",
        .summary = "Draw every family of the widget as a widget gallery shows it, and one offline.",
        .description =
            "Draws each family the widget offers, in the order it declares them, from its preview entry\n"
            "into DIR/orvax-gallery-FAMILY.FMT; then the first family as it shows without a usable\n"
            "document (offline) into DIR/orvax-gallery-FAMILY-offline.FMT; and, for PNG, the families side\n"
            "by side, 24 points apart, into DIR/orvax-gallery.png. Prints the path of each file written.",
        .options = {{"output-dir", "DIR", "Write the images into DIR (default: the current directory)."}},
        .shared = {SharedOption::scale, SharedOption::format},
        .run = runGallery,
    };
}

}  // namespace host
