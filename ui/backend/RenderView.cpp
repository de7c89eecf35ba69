// Lay out, draw and encode a view tree in one call.
#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace ui {

std::string render(const View& root, Size size, ImageFormat format, const RenderOptions& options) {
    // Raster output snaps to its own pixel grid; vector output to the 2x grid.
    const bool raster = format == ImageFormat::png;
    const LayoutResult laid = layout(root, size, defaultTextMeasurer(), raster ? options.scale : 2);
    if (raster) return encodePNG(rasterize(laid.displayList, options));
    return renderVector(laid.displayList, format, options);
}

}  // namespace ui
