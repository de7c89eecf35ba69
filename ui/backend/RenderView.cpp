// Lay out, draw and encode a view tree in one call.
#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace ui {

std::string render(const View& root, Size size, ImageFormat format, const RenderOptions& options) {
    const LayoutResult laid = layout(root, size, defaultTextMeasurer());
    if (format == ImageFormat::png) return encodePNG(rasterize(laid.displayList, options));
    return renderVector(laid.displayList, format, options);
}

}  // namespace ui
