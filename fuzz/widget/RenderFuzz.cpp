// Renders the widget from whatever snapshot the input decodes to: every number may be huge,
// negative, zero or fractional, every string long or non-ASCII; layout and raster must cope in
// every family. The first byte chooses the family (its low two bits: small, medium, large, extra
// large) and whether the entry is offline (bit 2); the rest is the document. The digits 0-7
// make every choice, so corpus files stay readable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/Widget.hpp"
#include "ui/Layout.hpp"
#include "ui/Render.hpp"
#include "widget/OrvaxWidgetView.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr host::WidgetFamily families[] = {host::WidgetFamily::systemSmall, host::WidgetFamily::systemMedium,
                                                      host::WidgetFamily::systemLarge, host::WidgetFamily::systemExtraLarge};
    const host::WidgetFamily family = families[data[0] & 3];
    const bool offline = (data[0] & 4) != 0;
    auto decoded = orvax::decodeSnapshot(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (!decoded) return 0;
    const orvax::OrvaxEntry entry{.date = decoded->timestamp, .snapshot = std::move(*decoded), .offline = offline};
    const ui::Size display = host::displaySize(family);
    const ui::LayoutResult laid =
        ui::layout(orvax::OrvaxWidgetView{.family = family, .entry = entry}, display, ui::defaultTextMeasurer(), 1);
    const auto raster = ui::rasterize(laid.displayList, {.scale = 1, .extendedRange = true, .cornerRadius = 22});
    if (!raster || raster->width != static_cast<int>(std::ceil(display.width)) ||
        raster->height != static_cast<int>(std::ceil(display.height)))
        __builtin_trap();
    return 0;
}
