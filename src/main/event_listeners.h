#pragma once
// The host's record of the page's event listeners, per web view. Used on the
// main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "main/command_request.h"

namespace kinetta {

using ListenerId = std::uint64_t;

class EventListeners {
  public:
    // Records a listener under a new id, unique for the life of the host.
    ListenerId listen(WebViewId web_view, const std::string& event);
    void unlisten(WebViewId web_view, const std::string& event, ListenerId id);
    // A new page in the web view starts without listeners.
    void forget_web_view(WebViewId web_view);

    std::vector<ListenerId> ids(WebViewId web_view, const std::string& event) const;

  private:
    ListenerId next_id_ = 1;
    std::map<WebViewId, std::map<std::string, std::vector<ListenerId>>> records_;
};

}  // namespace kinetta
