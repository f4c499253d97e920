#include "main/event_listeners.h"

#include <algorithm>

namespace kinetta {

ListenerId EventListeners::listen(WebViewId web_view, const std::string& event) {
    const ListenerId id = next_id_++;
    records_[web_view][event].push_back(id);
    return id;
}

void EventListeners::unlisten(WebViewId web_view, const std::string& event, ListenerId id) {
    const auto view = records_.find(web_view);
    if (view == records_.end()) return;
    const auto listeners = view->second.find(event);
    if (listeners == view->second.end()) return;
    std::erase(listeners->second, id);
    if (listeners->second.empty()) view->second.erase(listeners);
}

void EventListeners::forget_web_view(WebViewId web_view) { records_.erase(web_view); }

std::vector<ListenerId> EventListeners::ids(WebViewId web_view, const std::string& event) const {
    const auto view = records_.find(web_view);
    if (view == records_.end()) return {};
    const auto listeners = view->second.find(event);
    if (listeners == view->second.end()) return {};
    return listeners->second;
}

}  // namespace kinetta
