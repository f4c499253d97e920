#pragma once
// The host's record of the page's event listeners, per web view. Used on the
// main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/command_request.h"

namespace kinetta {

using ListenerId = std::uint64_t;

// A page needs a handful; a page that keeps registering must not grow the
// host (and its own registry) without end.
inline constexpr std::size_t kMaxListenersPerWebView = 1000;

class EventListeners {
  public:
    // Records a listener under a new id, unique for the life of the host;
    // none when the web view already has kMaxListenersPerWebView.
    std::optional<ListenerId> listen(WebViewId web_view, const std::string& event);
    void unlisten(WebViewId web_view, const std::string& event, ListenerId id);
    // A new page in the web view starts without listeners.
    void forget_web_view(WebViewId web_view);

    std::vector<ListenerId> ids(WebViewId web_view, const std::string& event) const;

  private:
    struct WebViewListeners {
        std::size_t count = 0;
        std::map<std::string, std::vector<ListenerId>> by_event;
    };

    ListenerId next_id_ = 1;
    std::map<WebViewId, WebViewListeners> records_;
};

}  // namespace kinetta
