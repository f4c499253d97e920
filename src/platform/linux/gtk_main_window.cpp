/*
 * Builds the main window: a GTK toplevel holding one WebKit web view whose context keeps data and
 * cache under data_dir, prefers the user's language, and answers the app's page scheme from
 * memory. Each request's target goes to serve_page with the context's page files and policy, and
 * the reply carries that page's status, type, headers and body. The AppContext is held by
 * reference and its address is the scheme handler's data, so it must outlive the window. In
 * automation mode a WebDriver session is handed the existing view, and its closing ends the GTK
 * main loop.
 */
#include "platform/linux/gtk_main_window.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "context/page_serving.h"
#include "platform/linux/pixbuf_from_png.h"

namespace kinetta {
namespace {

// What follows "scheme://authority" in a request address.
std::string request_target(const std::string& uri) {
    // Only the first "://" counts, so its own slash is never taken as the start of the target; an
    // address without one asks for the root.
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string::npos) return "/";
    const auto authority_start = scheme_end + 3;
    const auto target_start = uri.find_first_of("/?#", authority_start);
    return target_start == std::string::npos ? "/" : uri.substr(target_start);
}

void serve_page_request(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto* context = static_cast<const AppContext*>(user_data);
    // user_data is the window's AppContext, given with the scheme in the constructor.
    const PageResponse page = serve_page(*context->page_files, context->serving_policy(),
                                         request_target(webkit_uri_scheme_request_get_uri(request)));

    // g_bytes_new copies the body, so the response does not depend on page after this call
    // returns.
    GBytes* bytes = g_bytes_new(page.body.data(), page.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.body.size()));
    webkit_uri_scheme_response_set_status(response, page.status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());
    // These headers replace every header, Content-Type included.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These unrefs drop only this function's own references, after WebKit has been handed the
    // response.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer user_data) {
    const auto* events = static_cast<const MainWindowEvents*>(user_data);
    // With no close_requested handler the close button does nothing, since returning TRUE blocks
    // the default destroy either way.
    if (events->close_requested) events->close_requested();
    return TRUE;  // never destroyed: closing only hides
}

class GtkMainWindow final : public MainWindow {
public:
    GtkMainWindow(const AppContext& context, const std::filesystem::path& data_dir,
                  MainWindowEvents events, const WebViewAttach& attach, WebViewMode mode)
        : context_(context), events_(std::move(events)) {
        const std::string data = (data_dir / "webview").string();
        const std::string cache = (data_dir / "webview-cache").string();
        WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        web_context_ = webkit_web_context_new_with_website_data_manager(data_manager);
        // The web context holds the data manager from here on, so this reference is dropped at
        // once.
        g_object_unref(data_manager);
        webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

        const std::string language = preferred_language_tag();
        const gchar* languages[] = {language.c_str(), nullptr};
        webkit_web_context_set_preferred_languages(web_context_, languages);

        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
        // The scheme is marked secure and CORS-enabled before its handler is registered and before
        // anything loads.
        webkit_security_manager_register_uri_scheme_as_secure(security, context_.page_scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                    context_.page_scheme.c_str());
        webkit_web_context_register_uri_scheme(web_context_, context_.page_scheme.c_str(),
                                               serve_page_request,
                                               const_cast<AppContext*>(&context_), nullptr);

        if (mode.automation) {
            webkit_web_context_set_automation_allowed(web_context_, TRUE);
            g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started),
                             this);
        }

        content_manager_ = webkit_user_content_manager_new();
        // Whether automation controls the view is fixed when the view is made.
        view_ = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
            content_manager_, "is-controlled-by-automation", mode.automation, nullptr));
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        // A small page needs no GPU compositing; without a GPU it would load a
        // software renderer into two processes.
        if (!mode.gpu_compositing) {
            webkit_settings_set_hardware_acceleration_policy(
                settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        // The page writes to the clipboard only from a click ("Copy address"),
        // which needs no setting; scripts get no reading or writing of their own.
        webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), context_.main_window.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window_), context_.main_window.width,
                                    context_.main_window.height);
        GdkGeometry hints{};
        hints.min_width = context_.main_window.min_width;
        hints.min_height = context_.main_window.min_height;
        // Only the minimum size applies; the other zeroed hint fields are ignored because only
        // GDK_HINT_MIN_SIZE is passed.
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
        if (context_.default_icon_png) {
            // An icon that fails to decode leaves the window without one of its own; a set icon is
            // held by the window, so this reference is dropped.
            if (GdkPixbuf* icon = pixbuf_from_png(*context_.default_icon_png)) {
                gtk_window_set_icon(GTK_WINDOW(window_), icon);
                g_object_unref(icon);
            }
        }
        // The container takes the view, so the view has no reference of its own here and goes with
        // the window.
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), &events_);

        // attach runs before load_uri, so what it registers is in place for the first request; the
        // window is shown only after the load has started.
        if (attach) attach({web_context_, content_manager_, view_}, context_);
        webkit_web_view_load_uri(view_, context_.start_url().c_str());
        gtk_widget_show_all(window_);
        gtk_window_present(GTK_WINDOW(window_));
    }

    ~GtkMainWindow() override {
        // The window, and the view inside it, go first, before the content manager and web context
        // that view uses.
        gtk_widget_destroy(window_);
        g_object_unref(content_manager_);
        g_object_unref(web_context_);
    }

    void show() override { gtk_widget_show(window_); }
    void restore() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
    void focus() override { gtk_window_present(GTK_WINDOW(window_)); }
    void hide() override { gtk_widget_hide(window_); }

private:
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer user_data) {
        auto* self = static_cast<GtkMainWindow*>(user_data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->context_.product_name.c_str());
        unsigned major = 0, minor = 0, micro = 0;
        // Parts the version lacks stay 0: "2.5" gives 2.5.0, and a version with no leading number
        // gives 0.0.0.
        std::sscanf(self->context_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, major, minor, micro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // WebDriver is given the existing main view instead of a new one, so it drives the window
        // a user sees.
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                             return static_cast<GtkMainWindow*>(data)->view_;
                         }),
                         self);
        // Ending the session ends gtk_main, so run() returns.
        g_signal_connect(session, "will-close",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer) { gtk_main_quit(); }),
                         nullptr);
    }

    const AppContext& context_;
    MainWindowEvents events_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
};

}  // namespace

std::string preferred_language_tag() {
    const gchar* const* names = g_get_language_names();
    for (int i = 0; names && names[i]; ++i) {
        std::string name = names[i];
        // Encoding and modifier are cut: "en_NZ.UTF-8" becomes "en_NZ" and "de_DE@euro" becomes
        // "de_DE"; a name with neither is kept whole.
        name = name.substr(0, name.find_first_of(".@"));
        // C and POSIX name no language, so the next name is tried.
        if (name.empty() || name == "C" || name == "POSIX") continue;
        for (char& c : name) {
            if (c == '_') c = '-';
        }
        if (!name.empty()) return name;
    }
    // Used when the list is missing or every name is empty, C or POSIX.
    return "en-NZ";
}

Result<std::unique_ptr<MainWindow>> make_gtk_main_window(const AppContext& context,
                                                         const std::filesystem::path& data_dir,
                                                         MainWindowEvents events,
                                                         const WebViewAttach& attach,
                                                         WebViewMode mode) {
    // The constructor has no failure path, so the result always holds a window.
    return std::unique_ptr<MainWindow>(
        std::make_unique<GtkMainWindow>(context, data_dir, std::move(events), attach, mode));
}

}  // namespace kinetta
