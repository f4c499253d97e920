#pragma once
// The page-command channel inside WebKitGTK: the injected bridge scripts, the
// `ipc` scheme that receives the page's POSTed commands, the message-channel
// fallback, and delivery of answers and host events to the web view.

#include <string>
#include <vector>

#include "main/dispatcher.h"
#include "main/page_scripts.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace kinetta {

struct PageChannelOrigins {
    std::string page_origin;  // "kinetta://localhost": the only origin admitted
    std::string ipc_scheme;   // "ipc"
    std::string ipc_origin;   // "ipc://localhost"
};

// "'sha256-…'" sources of the injected scripts, for the policy's script-src.
std::vector<std::string> page_script_hash_sources(const PageScriptSettings& settings);

// Call on the main thread once per web view, after creating it and before it
// loads the page. The content manager must belong to this web view alone.
// The dispatcher must outlive the web view.
void attach_page_channel(WebKitWebContext* context, WebKitUserContentManager* content_manager,
                         WebKitWebView* view, const PageChannelOrigins& origins,
                         Dispatcher& dispatcher);

}  // namespace kinetta
