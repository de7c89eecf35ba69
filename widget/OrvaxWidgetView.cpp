/*
 * Maps a widget family to a dashboard size and inset, and draws an entry. The dashboard sits
 * inside a chamfered outline with corner marks, with the offline banner on top when the entry is
 * flagged, all centred on the backdrop. widgetView and liveWidgetView unwrap the handle and differ
 * only in the live state and actions they pass on. layoutUnavailable explains which families have
 * no layout yet.
 */
#include "widget/OrvaxWidgetView.hpp"

#include "dashboard/OrvaxView.hpp"
#include "hud/CornerFrame.hpp"
#include "hud/HUD.hpp"
#include "hud/HUDBackdrop.hpp"
#include "hud/HUDShape.hpp"
#include "widget/OrvaxWidget.hpp"

namespace orvax {

using ui::Font;
using ui::FontDesign;
using ui::FontWeight;

FamilyLayout familyLayout(host::WidgetFamily family) {
    switch (family) {
        case host::WidgetFamily::systemSmall: return {OrvaxSize::small, 16};
        case host::WidgetFamily::systemMedium: return {OrvaxSize::medium, 18};
        case host::WidgetFamily::systemLarge: return {OrvaxSize::large, 18};
        case host::WidgetFamily::systemExtraLarge: return {OrvaxSize::extraLarge, 18};
        // Families outside the four that the configuration lists fall back to the large layout, so
        // they still draw something.
        default: return {OrvaxSize::large, 18};
    }
}

ui::View OfflineBanner::body() const {
    using namespace ui;
    return VStack(HorizontalAlignment::center, 4, {
               Image("antenna.radiowaves.left.and.right.slash").font(Font::system(18)),
               Text("ORVAX OFFLINE").font(Font::system(10, FontWeight::heavy, FontDesign::monospaced)).tracking(2),
               Text("Open the Orvax app")
                   .font(Font::system(8.5, FontWeight::regular, FontDesign::monospaced))
                   .foregroundStyle(HUD::dim),
           })
        .foregroundStyle(HUD::amber)
        .padding(10)
        .background(HUD::panel.opacity(0.92))
        .overlay(Rectangle().stroke(HUD::amber.opacity(0.6), 1));
}

// The container background: the host draws it behind the content across the whole widget. The
// backdrop takes exactly what the widget offers and the content is centred on it, so content that
// overflows the widget (it may, by fractions of a point) neither moves nor grows the backdrop.
static ui::View containerBackground(const ui::View& content, const ui::View& background) {
    return background.overlay(content, ui::Alignment::center());
}

ui::View OrvaxWidgetView::body() const {
    using namespace ui;
    const FamilyLayout layout = familyLayout(family);
    // The outline and the corner frame share chamfer 14 and padding 7, so the corner marks sit on
    // the outline's corners. Changing one of them without the other misaligns the two.
    View framed = View(OrvaxView{.s = entry.snapshot, .size = layout.size, .live = live, .actions = actions, .inset = layout.inset})
                      .background(Shape(HUDShape{.chamfer = 14}).stroke(HUD::cyan.opacity(0.22), 1).padding(7))
                      .overlay(Shape(CornerFrame{.chamfer = 14, .length = 26}).stroke(boost(HUD::cyan, 2), 1.5).padding(7))
                      .allowedDynamicRange(DynamicRange::high)
                      .overlay(entry.offline ? View(OfflineBanner{}) : EmptyView());
    return containerBackground(framed, HUDBackdrop{});
}

ui::View widgetView(const host::EntryHandle& handle, host::WidgetFamily family) {
    const OrvaxEntry* entry = orvaxEntry(handle);
    // A handle that holds no OrvaxEntry draws nothing instead of failing.
    if (!entry) return ui::EmptyView();
    return OrvaxWidgetView{.family = family, .entry = *entry};
}

ui::View liveWidgetView(const host::EntryHandle& handle, host::WidgetFamily family, const host::LiveHost& live) {
    const OrvaxEntry* entry = orvaxEntry(handle);
    if (!entry) return ui::EmptyView();
    return OrvaxWidgetView{.family = family,
                           .entry = *entry,
                           .live = live.live,
                           .actions = {.close = live.close, .eject = live.eject, .about = {}}};
}

std::optional<std::string> layoutUnavailable(host::WidgetFamily family) {
    const OrvaxSize size = familyLayout(family).size;
    // A size with a layout yields nullopt, meaning the family can be drawn. Otherwise the message
    // names the size by its raw value.
    if (OrvaxView::hasLayout(size)) return std::nullopt;
    return "the " + std::string(rawValue(size)) + " layout is not available yet";
}

}  // namespace orvax
