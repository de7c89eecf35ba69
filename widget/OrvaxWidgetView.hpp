#pragma once
// The root view of one timeline entry: the dashboard in its chamfered frame on the backdrop, with
// the offline banner over it when the entry is offline.
#include <optional>
#include <string>

#include "dashboard/OrvaxActions.hpp"
#include "dashboard/OrvaxSize.hpp"
#include "host/Bundle.hpp"
#include "host/Widget.hpp"
#include "ui/View.hpp"
#include "widget/OrvaxEntry.hpp"

namespace orvax {

// The dashboard size and inset that a widget family shows.
struct FamilyLayout {
    OrvaxSize size;
    double inset;
    friend bool operator==(const FamilyLayout&, const FamilyLayout&) = default;
};

// small → small/16; medium, large, extra large → the same size/18; any other family → large/18.
FamilyLayout familyLayout(host::WidgetFamily family);

// The banner laid over the centre of an offline entry.
struct OfflineBanner {
    static constexpr const char* typeName = "OfflineBanner";
    ui::View body() const;
};

// Pure function of its fields. The widget leaves `live` false and `actions` empty, so its controls
// never show and the gauge rests; a host that shows live data (the window) sets them.
struct OrvaxWidgetView {
    host::WidgetFamily family;
    OrvaxEntry entry;
    bool live = false;
    OrvaxActions actions = {};

    static constexpr const char* typeName = "OrvaxWidgetView";
    ui::View body() const;
};

// The bundle's view of an entry handle (an empty view for a handle that holds no OrvaxEntry), and
// why a family cannot be drawn yet: "the medium layout is not available yet".
ui::View widgetView(const host::EntryHandle& handle, host::WidgetFamily family);
// The same for a host that shows live data: its live state, and its close and eject as the
// dashboard's actions (about stays empty: no layout reads it).
ui::View liveWidgetView(const host::EntryHandle& handle, host::WidgetFamily family, const host::LiveHost& live);
std::optional<std::string> layoutUnavailable(host::WidgetFamily family);

}  // namespace orvax
