#include "host/desktop/Window.hpp"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <glib-unix.h>
#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "foundation/Format.hpp"
#include "host/Drawing.hpp"
#include "host/FileWatch.hpp"
#include "host/desktop/Udisks.hpp"
#include "ui/Layout.hpp"
#include "ui/Render.hpp"

namespace host::desktop {

namespace {

// The widget's outline, in points, as every host clips it.
constexpr double cornerRadius = 22;
// Window pixels to which repainted rectangles are rounded out.
constexpr int repaintGrid = 32;

double unixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The innermost `.help` text over `p`, if any.
const std::string* helpAt(const ui::PlacedNode& node, ui::Point p) {
    const ui::Rect& f = node.frame;
    if (!(p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY())) return nullptr;
    for (const ui::PlacedNode& child : node.children)
        if (const std::string* inner = helpAt(child, p)) return inner;
    return node.help ? &*node.help : nullptr;
}

class DesktopWindow {
public:
    DesktopWindow(const WindowSetup& setup, std::ostream& err)
        : setup_(setup), err_(err), trace_(std::getenv("ORVAX_WINDOW_TRACE") != nullptr) {
        live_ = {.live = true,
                 .close = [this] { quit(exitOK); },
                 .eject = [this](std::string name) { eject(std::move(name)); }};
    }

    ~DesktopWindow() {
        for (guint id : sources_) g_source_remove(id);
        if (window_) {
            // The screen and the display outlive the window.
            g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
            g_signal_handlers_disconnect_by_data(gtk_widget_get_display(window_), this);
            gtk_widget_destroy(window_);
        }
        if (bus_) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
    }

    int run() {
        if (!refresh()) return exitFailure;
        build();
        watch();
        place();
        gtk_widget_show_all(window_);
        gtk_main();
        return exitCode_;
    }

private:
    // Asks the provider again and lays out what it answers; true when there is something to show.
    bool refresh() {
        auto scene = makeScene(setup_.bundle, setup_.request, setup_.platform, setup_.family, &live_);
        if (!scene) {
            err_ << setup_.bundle.programName << " window: " << scene.error().message << std::endl;
            return laid_.has_value();
        }
        if (scene->reloadAfter) timer_.set(scene->reloadAfter->unixTime());
        // A picture equal to the one on screen is not drawn again; the new layout still takes the
        // clicks, since its buttons carry the new view's actions.
        ui::LayoutResult laid = ui::layout(scene->root, scene->size, ui::defaultTextMeasurer(), layoutGrid);
        const bool same = laid_ && size_ == scene->size && laid.displayList == laid_->displayList;
        if (window_ && !same) queueChanges(laid);
        size_ = scene->size;
        laid_ = std::move(laid);
        pressed_.reset();
        return true;
    }

    ui::RenderOptions canvasOptions(int factor) const {
        return {.scale = setup_.options.scale * factor, .extendedRange = setup_.request.extendedRange,
                .cornerRadius = cornerRadius};
    }

    // Brings the kept pixels to `next` and asks GTK to repaint only those that changed: the
    // expose handler then copies them, so nothing is drawn twice and nothing unchanged is drawn.
    void queueChanges(const ui::LayoutResult& next) {
        const int factor = gtk_widget_get_scale_factor(window_);
        const auto changed = canvas_.update(next.displayList, canvasOptions(factor));
        canvasFactor_ = changed ? factor : 0;
        if (!changed) {
            err_ << setup_.bundle.programName << " window: " << changed.error() << std::endl;
            gtk_widget_queue_draw(window_);
            return;
        }
        // Rounded out to a coarse grid, so that the region stays a few rectangles however many
        // small items changed.
        cairo_region_t* region = cairo_region_create();
        for (const ui::PixelBox& b : *changed) {
            const int x0 = b.x / factor / repaintGrid * repaintGrid, y0 = b.y / factor / repaintGrid * repaintGrid;
            const int x1 = (b.x + b.width + factor - 1) / factor, y1 = (b.y + b.height + factor - 1) / factor;
            const cairo_rectangle_int_t r{x0, y0, (x1 - x0 + repaintGrid - 1) / repaintGrid * repaintGrid,
                                          (y1 - y0 + repaintGrid - 1) / repaintGrid * repaintGrid};
            cairo_region_union_rectangle(region, &r);
        }
        gtk_widget_queue_draw_region(window_, region);
        cairo_region_destroy(region);
    }

    int width() const { return static_cast<int>(std::ceil(size_.width * setup_.options.scale - 1e-6)); }
    int height() const { return static_cast<int>(std::ceil(size_.height * setup_.options.scale - 1e-6)); }

    void build() {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* w = GTK_WINDOW(window_);
        gtk_window_set_title(w, "Orvax");
        gtk_window_set_decorated(w, FALSE);
        gtk_window_set_resizable(w, FALSE);
        gtk_widget_set_size_request(window_, width(), height());
        gtk_window_set_default_size(w, width(), height());
        gtk_widget_set_app_paintable(window_, TRUE);
        // Transparent outside the outline wherever a compositor blends it.
        GdkScreen* screen = gtk_widget_get_screen(window_);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, rgba);

        GdkDisplay* display = gtk_widget_get_display(window_);
        bool wayland = false;
#ifdef GDK_WINDOWING_WAYLAND
        wayland = GDK_IS_WAYLAND_DISPLAY(display);
#endif
        // Asked only on Wayland, and before the window is realized.
        layerShell_ = wayland && gtk_layer_is_supported();
        if (layerShell_) {
            gtk_layer_init_for_window(w);
            gtk_layer_set_layer(w, GTK_LAYER_SHELL_LAYER_BOTTOM);
            gtk_layer_set_namespace(w, "orvax");
            gtk_layer_set_keyboard_mode(w, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
            gtk_layer_set_exclusive_zone(w, 0);
        } else {
            // X11 (and plain Wayland windows, where the hints are ignored): below the others, on
            // every workspace, out of the taskbar and pager, never focused.
            gtk_window_set_type_hint(w, setup_.options.desktopType ? GDK_WINDOW_TYPE_HINT_DESKTOP : GDK_WINDOW_TYPE_HINT_UTILITY);
            gtk_window_set_keep_below(w, TRUE);
            gtk_window_stick(w);
            gtk_window_set_skip_taskbar_hint(w, TRUE);
            gtk_window_set_skip_pager_hint(w, TRUE);
            gtk_window_set_accept_focus(w, FALSE);
            gtk_window_set_focus_on_map(w, FALSE);
        }
        gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
        gtk_widget_set_has_tooltip(window_, TRUE);

        g_signal_connect(window_, "draw", G_CALLBACK(onDraw), this);
        g_signal_connect(window_, "button-press-event", G_CALLBACK(onPress), this);
        g_signal_connect(window_, "button-release-event", G_CALLBACK(onRelease), this);
        g_signal_connect(window_, "query-tooltip", G_CALLBACK(onTooltip), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
        g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(onScale), this);
        g_signal_connect(screen, "composited-changed", G_CALLBACK(onComposited), this);
        g_signal_connect(display, "monitor-added", G_CALLBACK(onMonitors), this);
        g_signal_connect(display, "monitor-removed", G_CALLBACK(onMonitors), this);
        applyShape();
    }

    // Wakes on a replaced document, at the reload date, and on SIGTERM or SIGINT; nothing else.
    void watch() {
        if (setup_.bundle.sharedFile)
            if (const auto path = setup_.bundle.sharedFile(setup_.platform)) {
                file_.emplace(*path);
                if (file_->fd() >= 0) sources_.push_back(g_unix_fd_add(file_->fd(), G_IO_IN, onFile, this));
            }
        if (timer_.fd() >= 0) sources_.push_back(g_unix_fd_add(timer_.fd(), G_IO_IN, onTimer, this));
        sources_.push_back(g_unix_signal_add(SIGTERM, onSignal, this));
        sources_.push_back(g_unix_signal_add(SIGINT, onSignal, this));
    }

    GdkMonitor* monitor() const {
        GdkDisplay* display = gtk_widget_get_display(window_);
        if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
        return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
    }

    // Puts the window at its position or corner, on the primary monitor (the first one when none
    // is primary): again whenever monitors come or go, so losing the one it sat on moves it.
    void place() {
        const WindowOptions& o = setup_.options;
        if (layerShell_) {
            GtkWindow* w = GTK_WINDOW(window_);
            const bool top = o.position || o.corner == Corner::topLeft || o.corner == Corner::topRight;
            const bool left = o.position || o.corner == Corner::topLeft || o.corner == Corner::bottomLeft;
            gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_TOP, top);
            gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_BOTTOM, !top);
            gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_LEFT, left);
            gtk_layer_set_anchor(w, GTK_LAYER_SHELL_EDGE_RIGHT, !left);
            const int mx = o.position ? o.position->first : o.margin, my = o.position ? o.position->second : o.margin;
            gtk_layer_set_margin(w, left ? GTK_LAYER_SHELL_EDGE_LEFT : GTK_LAYER_SHELL_EDGE_RIGHT, mx);
            gtk_layer_set_margin(w, top ? GTK_LAYER_SHELL_EDGE_TOP : GTK_LAYER_SHELL_EDGE_BOTTOM, my);
            return;
        }
        GdkMonitor* m = monitor();
        if (!m) return;
        GdkRectangle area{};
        int x = 0, y = 0;
        if (o.position) {
            gdk_monitor_get_geometry(m, &area);
            x = area.x + o.position->first;
            y = area.y + o.position->second;
        } else {
            gdk_monitor_get_workarea(m, &area);
            const bool left = o.corner == Corner::topLeft || o.corner == Corner::bottomLeft;
            const bool top = o.corner == Corner::topLeft || o.corner == Corner::topRight;
            x = left ? area.x + o.margin : area.x + area.width - o.margin - width();
            y = top ? area.y + o.margin : area.y + area.height - o.margin - height();
        }
        gtk_window_move(GTK_WINDOW(window_), x, y);
    }

    // Without a compositor the transparent corners would show black: cut them off with the SHAPE
    // extension. Clicks pass through the corners either way.
    void applyShape() {
        cairo_region_t* region = cairo_region_create();
        for (const auto& [x, y, w, h] : outlineRows(width(), height(), cornerRadius * setup_.options.scale)) {
            const cairo_rectangle_int_t r{x, y, w, h};
            cairo_region_union_rectangle(region, &r);
        }
        const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(window_));
        gtk_widget_shape_combine_region(window_, composited ? nullptr : region);
        gtk_widget_input_shape_combine_region(window_, region);
        cairo_region_destroy(region);
    }

    void quit(int code) {
        exitCode_ = code;
        gtk_main_quit();
    }

    GDBusConnection* systemBus() {
        if (bus_ && !g_dbus_connection_is_closed(bus_)) return bus_;
        if (bus_) g_object_unref(bus_);
        bus_ = nullptr;
        GError* error = nullptr;
        // A connection of our own: the shared one would end the process if the bus went away.
        if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error)) {
            bus_ = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
        if (!bus_) {
            err_ << setup_.bundle.programName << " window: no system bus: " << (error ? error->message : "unknown error")
                 << std::endl;
        }
        if (error) g_error_free(error);
        return bus_;
    }

    // The drive's row goes away with the next snapshot; only a failure is reported.
    void eject(std::string name) {
        GDBusConnection* bus = systemBus();
        if (!bus) return;
        const std::string label = setup_.bundle.programName + " window: eject " + foundation::jsonQuoted(name) + ": ";
        ejectDrive(bus, std::move(name), [this, label](std::expected<void, std::string> result) {
            if (!result) err_ << label << result.error() << std::endl;
            else if (trace_) err_ << label << "done" << std::endl;
        });
    }

    ui::Point pointOf(double x, double y) const { return {x / setup_.options.scale, y / setup_.options.scale}; }

    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        // The kept pixels, at the monitor's resolution (GDK has already scaled the context to it);
        // transparent while there is nothing to show.
        const int factor = gtk_widget_get_scale_factor(self->window_);
        if (self->laid_ && self->canvasFactor_ != factor) {
            const auto drawn = self->canvas_.update(self->laid_->displayList, self->canvasOptions(factor));
            self->canvasFactor_ = drawn ? factor : 0;
            if (!drawn) self->err_ << self->setup_.bundle.programName << " window: " << drawn.error() << std::endl;
        }
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (self->canvasFactor_) {
            cairo_scale(cr, 1.0 / factor, 1.0 / factor);
            cairo_set_source_surface(cr, self->canvas_.surface(), 0, 0);
        } else {
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
        }
        cairo_paint(cr);
        cairo_restore(cr);
        if (!self->laid_) return TRUE;
        ++self->frames_;
        if (self->trace_)
            self->err_ << foundation::format("%s window: frame %d drawn at %.3f\n", self->setup_.bundle.programName.c_str(),
                                             self->frames_, unixNow())
                       << std::flush;
        return TRUE;
    }

    // A button fires when the press and the release fall on it, as buttons do.
    static gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS || !self->laid_) return FALSE;
        const ui::HitRegion* hit = self->laid_->hitTest(self->pointOf(event->x, event->y));
        self->pressed_.reset();
        if (hit) self->pressed_ = static_cast<std::size_t>(hit - self->laid_->buttons.data());
        return TRUE;
    }

    static gboolean onRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        if (event->button != GDK_BUTTON_PRIMARY || !self->laid_ || !self->pressed_) return FALSE;
        const ui::HitRegion* hit = self->laid_->hitTest(self->pointOf(event->x, event->y));
        const std::size_t pressed = *self->pressed_;
        self->pressed_.reset();
        if (hit && static_cast<std::size_t>(hit - self->laid_->buttons.data()) == pressed && hit->action) {
            // The action may replace the layout it came from.
            const std::function<void()> action = hit->action;
            action();
        }
        return TRUE;
    }

    static gboolean onTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        if (!self->laid_) return FALSE;
        const std::string* help = helpAt(self->laid_->tree, self->pointOf(x, y));
        if (!help || help->empty()) return FALSE;
        gtk_tooltip_set_text(tooltip, help->c_str());
        return TRUE;
    }

    static gboolean onDelete(GtkWidget* widget, GdkEvent*, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        if (self->layerShell_) {
            // The compositor closes a layer surface whose output went away: show it again
            // wherever the compositor puts it now.
            g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer w) -> gboolean {
                gtk_widget_hide(GTK_WIDGET(w));
                gtk_widget_show(GTK_WIDGET(w));
                return G_SOURCE_REMOVE;
            }, g_object_ref(widget), g_object_unref);
            return TRUE;
        }
        self->quit(exitOK);
        return TRUE;
    }

    static void onScale(GObject*, GParamSpec*, gpointer data) {
        // The expose handler draws the kept pixels anew at the new resolution.
        gtk_widget_queue_draw(static_cast<DesktopWindow*>(data)->window_);
    }

    static void onComposited(GdkScreen*, gpointer data) { static_cast<DesktopWindow*>(data)->applyShape(); }

    static void onMonitors(GdkDisplay*, GdkMonitor*, gpointer data) { static_cast<DesktopWindow*>(data)->place(); }

    static gboolean onFile(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        if (self->file_->drain()) self->refresh();
        return G_SOURCE_CONTINUE;
    }

    static gboolean onTimer(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        if (self->timer_.drain()) self->refresh();
        return G_SOURCE_CONTINUE;
    }

    static gboolean onSignal(gpointer data) {
        static_cast<DesktopWindow*>(data)->quit(exitOK);
        return G_SOURCE_CONTINUE;
    }

    const WindowSetup& setup_;
    std::ostream& err_;
    const bool trace_;
    LiveHost live_;
    GtkWidget* window_ = nullptr;
    bool layerShell_ = false;
    ui::Size size_;
    std::optional<ui::LayoutResult> laid_;
    std::optional<std::size_t> pressed_;  // the button a press fell on
    std::optional<FileWatch> file_;
    WallClockTimer timer_;
    std::vector<guint> sources_;
    GDBusConnection* bus_ = nullptr;
    int frames_ = 0;
    // The picture on screen, at canvasFactor_ device pixels per window pixel. Drawn in memory
    // the display reads as it is (an X server's shared memory), so that showing the changed
    // rectangles copies nothing on our side; the canvas's own memory before the window is realized.
    ui::Canvas canvas_{[this](int width, int height) -> cairo_surface_t* {
        GdkWindow* w = window_ ? gtk_widget_get_window(window_) : nullptr;
        return w ? gdk_window_create_similar_image_surface(w, CAIRO_FORMAT_ARGB32, width, height, 1) : nullptr;
    }};
    int canvasFactor_ = 0;  // 0: the canvas does not hold laid_'s picture
    int exitCode_ = exitOK;
};

}  // namespace

std::vector<std::array<int, 4>> outlineRows(int width, int height, double radius) {
    std::vector<std::array<int, 4>> rows;
    if (width <= 0 || height <= 0) return rows;
    const double r = std::clamp(radius, 0.0, std::min(width, height) / 2.0);
    for (int y = 0; y < height; ++y) {
        const double cy = y + 0.5;
        // How far the row's pixel centres lie inside a corner's circle, measured from its centre.
        const double dy = cy < r ? r - cy : (cy > height - r ? cy - (height - r) : 0);
        double inset = 0;
        if (dy > 0) inset = r - std::sqrt(std::max(0.0, r * r - dy * dy));
        // Pixels whose centre x + 0.5 lies at or beyond the inset.
        const int x0 = static_cast<int>(std::ceil(inset - 0.5));
        const int x1 = width - x0;
        if (x1 > x0) rows.push_back({x0, y, x1 - x0, 1});
    }
    return rows;
}

int runWindow(const WindowSetup& setup, std::ostream& err) {
    DesktopWindow window(setup, err);
    return window.run();
}

}  // namespace host::desktop
