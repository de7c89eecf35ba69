// The `window` command's table: its texts and options, without the window itself, so that the
// program without GTK (orvax) lists, documents and completes it as the one with GTK runs it.
#include "host/desktop/WindowCommandTable.hpp"

namespace host::desktop {

// Builds the command's whole description from fixed data; only `run` varies, so help,
// documentation and completion read the same table that the GTK build runs through
// runWindowCommand.
Command windowCommandTable(std::function<int(Invocation&)> run) {
    // The option names here must match the keys runWindowCommand reads with inv.value and inv.has
    // (scale, position, corner, margin, desktop-type) and the file keys in windowKeys. Family
    // comes through the shared family option rather than its own entry. The defaults named in the
    // texts (scale 1, corner top-right, margin 24) are those of WindowOptions' members, so
    // changing one means changing both.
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
        .run = std::move(run),
    };
}

}  // namespace host::desktop
