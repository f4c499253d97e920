/*
 * Attaches the page channel to a web view. Each web context gets one ContextChannel, stored on the
 * context and freed with it, which registers the ipc scheme once and keeps a ViewChannel for each
 * view. Each view is added to the port with a script runner, then gets the bridge scripts and the
 * message handler, and reports its committed loads to the port. When the view is finalized, a weak
 * reference removes it from the port and drops its record.
 */
#include "platform/linux/page_channel_gtk.h"

#include "platform/linux/ipc_scheme_gtk.h"
#include "platform/linux/page_channel_views.h"
#include "platform/linux/page_script_injection_gtk.h"
#include "platform/linux/script_message_gtk.h"

namespace kinetta {
namespace {

constexpr const char* kContextChannelKey = "kinetta-page-channel";

// Only the commit event is passed on, so the port hears about each new page once per load.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* view = static_cast<ViewChannel*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) view->port->page_loaded(view->id);
}

// This is a weak-reference callback: `gone` is already being finalized, so it is used only as a
// map key. Views the channel does not know are ignored.
void on_view_gone(gpointer data, GObject* gone) {
    auto* channel = static_cast<ContextChannel*>(data);
    const auto found = channel->views.find(reinterpret_cast<WebKitWebView*>(gone));
    if (found == channel->views.end()) return;
    found->second->port->remove_web_view(found->second->id);
    channel->views.erase(found);
}

ContextChannel& context_channel(WebKitWebContext* context, const std::string& ipc_scheme,
                                PageChannelPort& port) {
    auto* existing =
        static_cast<ContextChannel*>(g_object_get_data(G_OBJECT(context), kContextChannelKey));
    // Later views in the same context reuse the first channel, and with it the first call's
    // ipc_scheme and port.
    if (existing) return *existing;

    auto* channel = new ContextChannel{ipc_scheme, port, {}};
    g_object_set_data_full(G_OBJECT(context), kContextChannelKey, channel,
                           [](gpointer data) { delete static_cast<ContextChannel*>(data); });
    register_ipc_scheme(context, *channel);
    return *channel;
}

}  // namespace

void attach_page_channel(WebKitWebContext* context, WebKitUserContentManager* content_manager,
                         WebKitWebView* view, const PageChannelOrigins& origins,
                         PageChannelPort& port) {
    ContextChannel& channel = context_channel(context, origins.ipc_scheme, port);

    const WebViewId id = port.add_web_view(origins.page_origin, [view](const std::string& script) {
        webkit_web_view_evaluate_javascript(view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
    auto owned = std::make_unique<ViewChannel>(
        &port, id, view, origins.page_origin,
        static_cast<WebKitUserContentManager*>(g_object_ref(content_manager)));
    ViewChannel* view_channel = owned.get();
    channel.views[view] = std::move(owned);
    // A weak reference, not a strong one, so the channel never keeps the view alive.
    g_object_weak_ref(G_OBJECT(view), on_view_gone, &channel);

    add_page_scripts(content_manager, origins.page_origin, port.page_scripts(origins.ipc_origin));
    connect_script_messages(*view_channel);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), view_channel);
}

}  // namespace kinetta
