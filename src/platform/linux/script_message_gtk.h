#pragma once
// The message-channel fallback: the page posts one framed JSON text to the
// script message handler and gets {ok, value} back as the reply.

#include "platform/linux/page_channel_views.h"

namespace kinetta {

// Registers the handler on the view's content manager and routes its
// messages to `view`, until `view` is destroyed.
void connect_script_messages(ViewChannel& view);

}  // namespace kinetta
