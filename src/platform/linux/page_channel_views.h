#pragma once
// The page channel's record of each web view it serves, shared by the ipc
// scheme, the message handler and the view's lifetime.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "main/page_channel_port.h"

namespace kinetta {

struct ViewChannel {
    PageChannelPort* port;
    WebViewId id;
    WebKitWebView* view;
    std::string page_origin;
    WebKitUserContentManager* content_manager;  // holds a reference

    ViewChannel(PageChannelPort* port, WebViewId id, WebKitWebView* view, std::string page_origin,
                WebKitUserContentManager* content_manager)
        : port(port),
          id(id),
          view(view),
          page_origin(std::move(page_origin)),
          content_manager(content_manager) {}
    ViewChannel(const ViewChannel&) = delete;
    ViewChannel& operator=(const ViewChannel&) = delete;
    ~ViewChannel() {
        g_signal_handlers_disconnect_by_data(content_manager, this);
        g_object_unref(content_manager);
    }
};

// One per web context: the ipc scheme is registered once and routes each
// request by the web view that sent it.
struct ContextChannel {
    std::string ipc_scheme;
    PageChannelPort& port;  // answers requests from views it does not know
    std::map<WebKitWebView*, std::unique_ptr<ViewChannel>> views;
};

}  // namespace kinetta
