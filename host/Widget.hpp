#pragma once
// What a widget host and a widget agree on: families, the provider's context, timelines and their
// reload policies, and the widget's static configuration.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.hpp"
#include "ui/Geometry.hpp"

namespace host {

// The size classes a host shows widgets in. Widgets list the ones they support; a host may still
// hand a view any family, so views need an answer for the others too.
enum class WidgetFamily {
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
    accessoryCircular,
    accessoryRectangular,
    accessoryInline,
};

inline constexpr WidgetFamily allWidgetFamilies[] = {
    WidgetFamily::systemSmall,        WidgetFamily::systemMedium,         WidgetFamily::systemLarge,
    WidgetFamily::systemExtraLarge,   WidgetFamily::accessoryCircular,    WidgetFamily::accessoryRectangular,
    WidgetFamily::accessoryInline,
};

// "systemSmall", "accessoryInline", ...
std::string_view familyName(WidgetFamily family);
// Accepts the full name ("systemMedium") or, for the system families, the short one ("medium",
// "extraLarge"); absent on anything else.
std::optional<WidgetFamily> parseFamily(std::string_view name);
// The size in points at which this host shows a family.
ui::Size displaySize(WidgetFamily family);

// What the host tells a provider about a request.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size displaySize = host::displaySize(WidgetFamily::systemSmall);
    // True when the host wants a quick stand-in, e.g. for the widget gallery.
    bool isPreview = false;
};

// When the host should ask for the next timeline.
struct TimelineReloadPolicy {
    foundation::Date date;  // not before this moment

    static TimelineReloadPolicy after(foundation::Date d) { return {d}; }
    friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;
};

// Entries in date order, and when to ask again.
template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// A widget's static configuration, as the widget gallery shows it.
struct WidgetConfiguration {
    std::string kind;
    std::string displayName;  // configurationDisplayName
    std::string description;
    std::vector<WidgetFamily> supportedFamilies;  // in the order the gallery offers them
    bool contentMarginsDisabled = false;          // the view draws to the widget's edges
    bool containerBackgroundRemovable = true;     // false: the host may not strip the background
};

}  // namespace host
