// The `window` command: its options from the config file and the command line, then the window.
#include <gtk/gtk.h>

#include <fstream>
#include <sstream>

#include "host/Drawing.hpp"
#include "host/desktop/Window.hpp"

namespace host::desktop {

namespace {

int runWindowCommand(Invocation& inv) {
    const WidgetBundle& bundle = inv.bundle;
    WindowOptions options;
    // The file first, so that the command line overrides it; a bad line is reported and skipped.
    if (const auto path = windowConfigPath()) {
        std::ifstream file(*path, std::ios::binary);
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            for (const ConfigProblem& p : applyWindowConfig(text.str(), options))
                inv.err << bundle.programName << " window: " << path->string() << ':' << p.line << ": " << p.message
                        << " (line ignored)\n";
        }
    }
    if (inv.has("position") && inv.has("corner")) return inv.usageError("--position and --corner exclude each other");
    for (const std::string_view key : {"scale", "position", "corner", "margin"})
        if (const auto value = inv.value(std::string(key)))
            if (auto ok = applyWindowOption(key, *value, options); !ok) return inv.usageError("--" + std::string(key) + ": " + ok.error());
    if (inv.has("desktop-type")) options.desktopType = true;
    if (!inv.request.families.empty()) options.family = inv.request.families.back();

    const WidgetFamily family = options.family.value_or(inv.request.family(bundle.configuration));
    if (bundle.viewUnavailable)
        if (const auto why = bundle.viewUnavailable(family)) return inv.failure(*why);
    if (const auto problem = rasterProblem(displaySize(family), options.scale)) return inv.usageError(*problem);

    // Everything is drawn with Cairo. Unless told otherwise, keep GDK from probing OpenGL at
    // start-up, which on X11 maps Mesa and LLVM: some 50 MB of resident memory for nothing.
    g_setenv("GDK_GL", "disable", FALSE);
    // GTK reads no arguments of ours.
    if (!gtk_init_check(nullptr, nullptr)) return inv.failure("cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
    return runWindow({.bundle = bundle, .request = inv.request, .platform = inv.platform, .family = family,
                      .options = options},
                     inv.err);
}

}  // namespace

Command windowCommand() {
    return {
        .name = "window",
        .summary = "Show the live widget on the desktop, kept current as the snapshot changes.",
        .description =
            "Shows the widget's live view (the LIVE light, turning rings, a close box where the layout has\n"
            "one, eject tags on drive rows) as a desktop widget: borderless, below other windows, on every\n"
            "workspace, out of the taskbar, never focused; on Wayland compositors with the layer-shell\n"
            "protocol, on the bottom layer. It redraws when the container's snapshot.json is replaced and\n"
            "at each reload date, and sleeps in between. The close box ends it, as do SIGTERM and SIGINT.\n"
            "An eject tag unmounts and powers off that drive through udisks2; failures go to stderr.\n"
            "Settings may also come from $XDG_CONFIG_HOME/orvax/window.conf (else ~/.config/orvax/\n"
            "window.conf): one `key = value` per line, with the keys family, scale, position, corner,\n"
            "margin and desktop-type (true or false), and '#' comments. A bad line is reported with its\n"
            "number and ignored; options on the command line win over the file.",
        .options =
            {
                {"scale", "N", "Draw N logical pixels per point (default 1); the monitor's scale factor comes on top."},
                {"position", "X,Y", "Put the window's top-left corner X,Y pixels from the monitor's top-left corner."},
                {"corner", "CORNER", "Anchor the window to a corner of the monitor: top-left, top-right (default), bottom-left or bottom-right."},
                {"margin", "N", "Keep N pixels between the window and the edges of its corner (default 24)."},
                {"desktop-type", "", "X11: ask for the DESKTOP window type, which survives \"show desktop\" but may fall behind a file manager's desktop."},
            },
        .shared = {SharedOption::family, SharedOption::snapshot, SharedOption::machine, SharedOption::extendedRange},
        .run = runWindowCommand,
    };
}

}  // namespace host::desktop
