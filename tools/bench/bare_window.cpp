// The benchmark's floor: a bare GTK 3 + WebKitGTK window with the WebKit
// settings Kinetta uses (no GPU compositing, document-viewer cache, a data
// folder of its own, no memory-pressure monitor), showing a small static page. Closing hides it, as
// Kinetta's window does. Usage: bare_window TITLE WIDTH HEIGHT X
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

// A background and text, so the benchmark can see the first paint and the
// content the way it sees Kinetta's.
constexpr char kPage[] = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Floor</title></head>
<body style="margin:0;height:100vh;display:flex;flex-direction:column;justify-content:space-around;
             padding:0 48px;background:#f6f4ee;color:#12372d;font:20px sans-serif">
<p>A bare web view: the engine's own cost, with nothing of the program in it.</p>
<p>Shown, hidden and started like the program, beside it in the same run.</p>
<p>Every figure of the program is read against this window's.</p>
</body></html>)";

gboolean hide_on_close(GtkWidget* window, GdkEvent*, gpointer) {
    gtk_widget_hide(window);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", TRUE);
    gtk_init(&argc, &argv);
    if (argc != 5) {
        g_printerr("usage: %s TITLE WIDTH HEIGHT X\n", argv[0]);
        return 2;
    }
    const std::string data = std::string(g_get_user_data_dir()) + "/kinetta-bench-floor";
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", (data + "/webview").c_str(), "base-cache-directory",
        (data + "/webview-cache").c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitWebView* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[1]);
    gtk_window_set_default_size(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[4]), 0);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(hide_on_close), nullptr);

    webkit_web_view_load_html(view, kPage, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
