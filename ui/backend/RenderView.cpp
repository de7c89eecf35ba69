// Lay out, draw and encode a view tree in one call.
#include <new>

#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace ui {

RenderResult<std::string> render(const View& root, Size size, ImageFormat format, const RenderOptions& options) {
    try {
        // Raster output snaps to its own pixel grid; vector output to the 2x grid.
        const bool raster = format == ImageFormat::png;
        const LayoutResult laid = layout(root, size, defaultTextMeasurer(), raster ? options.scale : 2);
        if (!raster) return renderVector(laid.displayList, format, options);
        const auto pixels = rasterize(laid.displayList, options);
        if (!pixels) return std::unexpected(pixels.error());
        return encodePNG(*pixels);
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory");
    }
}

}  // namespace ui
