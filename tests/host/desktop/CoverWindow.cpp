// A plain toplevel window painted one colour from edge to edge: something for the Wayland test to
// open over the widget or beside it. Titled by its argument (the compositor's rules go by it);
// says "drawn" on stderr after each frame, and "focus in" / "focus out" as the keyboard comes
// and goes.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "cover");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 150);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                         cairo_set_source_rgb(cr, 1, 0, 0);
                         cairo_paint(cr);
                         std::fputs("drawn\n", stderr);
                         return TRUE;
                     }), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         std::fputs("focus in\n", stderr);
                         return FALSE;
                     }), nullptr);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         std::fputs("focus out\n", stderr);
                         return FALSE;
                     }), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
