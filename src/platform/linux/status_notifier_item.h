#pragma once
// The tray icon as a StatusNotifierItem of its own on the session bus. It is
// not a menu, so hosts call Activate on a left click and open the menu it
// names (served over com.canonical.dbusmenu) on a right click. It registers
// with the panel's StatusNotifierWatcher each time one appears, so the icon
// comes back when the panel restarts.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"
#include "platform/tray.h"

namespace kinetta {

struct StatusNotifierItemContent {
    std::string identifier;
    std::string icon;  // a theme name or a file; "" for none
    std::string menu_path;
};

class StatusNotifierItem {
  public:
    virtual ~StatusNotifierItem() = default;
};

// `on_shown` learns, on the calling thread's main context, whether a host
// shows the item: false while there is no watcher, the watcher refused the
// item, or it has no host. `settings` must outlive the item.
Result<std::unique_ptr<StatusNotifierItem>> publish_status_notifier_item(
    GDBusConnection* bus, StatusNotifierItemContent content, const TraySettings& settings,
    std::function<void(bool shown)> on_shown);

}  // namespace kinetta
