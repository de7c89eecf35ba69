#pragma once
// What the hosts that draw share: the view of the entry a request asks for, and its picture.
#include <expected>
#include <optional>
#include <string>

#include "host/Bundle.hpp"
#include "ui/DisplayList.hpp"

namespace ui {
class Canvas;
}

namespace host {

// Why a request cannot be drawn, with the exit code a command gives for it.
struct DrawFailure {
    int code = exitFailure;
    std::string message;
};

// The view of the provider's current entry in one family, at the request's size.
struct Scene {
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size size;
    ui::View root;
    std::optional<foundation::Date> reloadAfter;  // the timeline's; none for a preview
};

// Asks the provider as a host does and builds the view of its first entry in `family`; with
// `live`, the view as a host that shows live data builds it (the bundle's liveView, when it has one).
std::expected<Scene, DrawFailure> makeScene(const WidgetBundle& bundle, const Request& request,
                                            const Platform& platform, WidgetFamily family,
                                            const LiveHost* live = nullptr);

// The grid a host that draws lays out on (device pixels per point): the window lays out on it at
// every scale, so `tree --window` prints the frames the window uses.
inline constexpr double layoutGrid = 2;

// The controls `tree --window` shows: the window's, doing nothing.
LiveHost inertLiveHost();

// The format a request draws in: --format, else the output's extension, else PNG.
ui::ImageFormat imageFormat(const Request& request);
// "png", "svg" or "pdf".
std::string extension(ui::ImageFormat format);
// "systemSmall" -> "small"; other families keep their full name.
std::string shortFamilyName(WidgetFamily family);

// Draws a scene in the request's format, scale and colour range, clipped to the widget's outline.
std::expected<std::string, DrawFailure> drawScene(const Scene& scene, const Request& request);
// The same in two steps: the scene's display list for the request, then its picture. A host that
// keeps the last list skips drawing an equal one.
std::expected<ui::DisplayList, DrawFailure> sceneDisplayList(const Scene& scene, const Request& request);
// With a canvas kept from the host's last drawing, a raster picture redraws only what changed.
std::expected<std::string, DrawFailure> drawDisplayList(const ui::DisplayList& list, const Request& request,
                                                        ui::Canvas* canvas = nullptr);

}  // namespace host
