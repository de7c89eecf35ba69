#include "host/Widget.hpp"

namespace host {

std::string_view familyName(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "systemSmall";
        case WidgetFamily::systemMedium: return "systemMedium";
        case WidgetFamily::systemLarge: return "systemLarge";
        case WidgetFamily::systemExtraLarge: return "systemExtraLarge";
        case WidgetFamily::accessoryCircular: return "accessoryCircular";
        case WidgetFamily::accessoryRectangular: return "accessoryRectangular";
        case WidgetFamily::accessoryInline: return "accessoryInline";
    }
    return "systemSmall";
}

std::optional<WidgetFamily> parseFamily(std::string_view name) {
    for (WidgetFamily f : allWidgetFamilies)
        if (familyName(f) == name) return f;
    if (name == "small") return WidgetFamily::systemSmall;
    if (name == "medium") return WidgetFamily::systemMedium;
    if (name == "large") return WidgetFamily::systemLarge;
    if (name == "extraLarge") return WidgetFamily::systemExtraLarge;
    return std::nullopt;
}

ui::Size displaySize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return {170, 170};
        // The published 170 and 382 leave the medium and large layouts 5.88 and 6.18 points short
        // with our text metrics; these are the smallest whole heights at which they fit.
        case WidgetFamily::systemMedium: return {364, 176};
        case WidgetFamily::systemLarge: return {364, 389};
        // No published size: two large widgets side by side with a medium's 24-point gap. The
        // height is the smallest from 382 up at which the extra-large layout fits: its left
        // column needs 359 points besides the network graph's plot, which keeps at least 30.
        case WidgetFamily::systemExtraLarge: return {752, 425};
        case WidgetFamily::accessoryCircular: return {76, 76};
        case WidgetFamily::accessoryRectangular: return {172, 76};
        case WidgetFamily::accessoryInline: return {257, 26};
    }
    return {170, 170};
}

}  // namespace host
