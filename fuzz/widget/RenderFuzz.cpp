// Renders the small widget from whatever snapshot the input decodes to: every number may be huge,
// negative, zero or fractional, every string long or non-ASCII; layout and raster must cope.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/Layout.hpp"
#include "ui/Render.hpp"
#include "widget/OrvaxWidgetView.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = orvax::decodeSnapshot(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!decoded) return 0;
    // Odd-sized inputs also draw the offline banner.
    const orvax::OrvaxEntry entry{.date = decoded->timestamp, .snapshot = std::move(*decoded), .offline = (size & 1) != 0};
    const ui::LayoutResult laid =
        ui::layout(orvax::OrvaxWidgetView{.family = host::WidgetFamily::systemSmall, .entry = entry}, {170, 170},
                   ui::defaultTextMeasurer(), 1);
    const auto raster = ui::rasterize(laid.displayList, {.scale = 1, .extendedRange = true, .cornerRadius = 22});
    if (!raster || raster->width != 170 || raster->height != 170) __builtin_trap();
    return 0;
}
