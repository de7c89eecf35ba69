#pragma once
// Drawing display lists with Cairo: raster (PNG) and vector (SVG, PDF) output.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/DisplayList.hpp"
#include "ui/Text.hpp"
#include "ui/View.hpp"

namespace ui {

struct RenderOptions {
    double scale = 2;            // device pixels per point (raster only)
    bool extendedRange = false;  // apply boost factors (see ui::boost)
    double cornerRadius = 0;     // > 0: clip to a rounded rectangle of the whole size
};

enum class ImageFormat { png, svg, pdf };

// Premultiplied ARGB32 in native byte order, as Cairo's image surfaces hold it.
struct Raster {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> data;
};

// The process-wide Pango measurer over our private font set.
const TextMeasurer& defaultTextMeasurer();

Raster rasterize(const DisplayList& list, const RenderOptions& options);
// PNG through libpng at compression level 1 with the Up filter; RGB when fully opaque.
std::string encodePNG(const Raster& raster);
std::string renderVector(const DisplayList& list, ImageFormat format, const RenderOptions& options);

// Lays out `root` in `size` with the default measurer and encodes it in `format`.
std::string render(const View& root, Size size, ImageFormat format, const RenderOptions& options);

}  // namespace ui
