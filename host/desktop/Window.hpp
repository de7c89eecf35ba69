#pragma once
// `orvax window`: the live view of the widget as a desktop widget on GTK 3 (gtk-layer-shell on
// Wayland compositors that speak the layer-shell protocol), redrawn when the shared document is
// replaced and at each reload date, asleep in between.
#include <array>
#include <ostream>
#include <vector>

#include "host/Bundle.hpp"
#include "host/desktop/WindowCommandTable.hpp"
#include "host/desktop/WindowOptions.hpp"

namespace host::desktop {

struct WindowSetup {
    const WidgetBundle& bundle;
    Request request;
    Platform platform;
    WidgetFamily family = WidgetFamily::systemSmall;
    WindowOptions options;
};

// Shows the window until its close button, a window manager's close, SIGTERM or SIGINT ends it.
// GTK must be initialised. Returns the exit code.
int runWindow(const WindowSetup& setup, std::ostream& err);

// The pixels of a width x height window inside its rounded outline of `radius`, as one
// rectangle {x, y, w, h} per row (a pixel is in when its centre is): the window's X SHAPE when
// no compositor blends its transparent corners, and its input shape always.
std::vector<std::array<int, 4>> outlineRows(int width, int height, double radius);

Command windowCommand();

}  // namespace host::desktop
