#pragma once
// The `ipc` scheme that receives the page's POSTed commands: CORS, the body
// read up to its limit, and the answer as JSON with its status header.

#include "platform/linux/page_channel_views.h"

namespace kinetta {

// Registers the scheme on the context, secure and CORS-enabled; each request
// goes to the view in `channel` that sent it. `channel` outlives the context.
void register_ipc_scheme(WebKitWebContext* context, ContextChannel& channel);

}  // namespace kinetta
