#pragma once
// The page-command channel inside WebKitGTK, attached to one web view: the
// injected bridge scripts, the `ipc` scheme (ipc_scheme_gtk), the message
// channel (script_message_gtk), and the view's lifetime and page loads.

#include <string>

#include "main/page_channel_port.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace kinetta {

struct PageChannelOrigins {
    std::string page_origin;  // "kinetta://localhost": the only origin admitted
    std::string ipc_scheme;   // "ipc"
    std::string ipc_origin;   // "ipc://localhost"
};

// Call on the main thread once per web view, after creating it and before it
// loads the page. The content manager must belong to this web view alone.
// The port must outlive the web view.
void attach_page_channel(WebKitWebContext* context, WebKitUserContentManager* content_manager,
                         WebKitWebView* view, const PageChannelOrigins& origins,
                         PageChannelPort& port);

}  // namespace kinetta
