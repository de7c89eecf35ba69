// Lay out, draw and encode a view tree.
#include <new>

#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace ui {

RenderResult<DisplayList> renderList(const View& root, Size size, ImageFormat format, const RenderOptions& options) {
    try {
        // Raster output snaps to its own pixel grid; vector output to the 2x grid.
        return layout(root, size, defaultTextMeasurer(), format == ImageFormat::png ? options.scale : 2).displayList;
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory");
    }
}

RenderResult<std::string> encode(const DisplayList& list, ImageFormat format, const RenderOptions& options) {
    try {
        if (format != ImageFormat::png) return renderVector(list, format, options);
        const auto pixels = rasterize(list, options);
        if (!pixels) return std::unexpected(pixels.error());
        return encodePNG(*pixels);
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory");
    }
}

RenderResult<std::string> render(const View& root, Size size, ImageFormat format, const RenderOptions& options) {
    const auto list = renderList(root, size, format, options);
    if (!list) return std::unexpected(list.error());
    return encode(*list, format, options);
}

}  // namespace ui
