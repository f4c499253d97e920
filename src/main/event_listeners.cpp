/*
 * Keeps, per web view, a map from event name to listener ids plus a count that caps registrations.
 */
#include "main/event_listeners.h"

#include <algorithm>

namespace kinetta {

std::optional<ListenerId> EventListeners::listen(WebViewId web_view, const std::string& event) {
    // operator[] creates an empty record for a web view seen for the first time.
    WebViewListeners& view = records_[web_view];
    if (view.count >= kMaxListenersPerWebView) return std::nullopt;
    // The counter is shared by all web views and never reset, even by forget_web_view.
    const ListenerId id = next_id_++;
    view.by_event[event].push_back(id);
    ++view.count;
    return id;
}

void EventListeners::unlisten(WebViewId web_view, const std::string& event, ListenerId id) {
    const auto view = records_.find(web_view);
    if (view == records_.end()) return;
    const auto listeners = view->second.by_event.find(event);
    if (listeners == view->second.by_event.end()) return;
    // erase returns how many copies it removed, which keeps count equal to the ids held; empty
    // lists are dropped.
    view->second.count -= std::erase(listeners->second, id);
    if (listeners->second.empty()) view->second.by_event.erase(listeners);
}

void EventListeners::forget_web_view(WebViewId web_view) { records_.erase(web_view); }

std::vector<ListenerId> EventListeners::ids(WebViewId web_view, const std::string& event) const {
    const auto view = records_.find(web_view);
    if (view == records_.end()) return {};
    const auto listeners = view->second.by_event.find(event);
    if (listeners == view->second.by_event.end()) return {};
    return listeners->second;
}

}  // namespace kinetta
