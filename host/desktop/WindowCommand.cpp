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

Command windowCommand() { return windowCommandTable(runWindowCommand); }

}  // namespace host::desktop
