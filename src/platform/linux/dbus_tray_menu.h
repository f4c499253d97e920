#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/tray.h"

namespace kinetta {

// The tray menu served on the session bus over com.canonical.dbusmenu, where
// a StatusNotifierItem's host reads it and reports the item chosen.
class DbusTrayMenu {
  public:
    virtual ~DbusTrayMenu() = default;
    virtual const std::string& object_path() const = 0;
    // Calls `ready` once, on the main context, when hosts can read the menu:
    // it is exported on the session bus a little after it is made.
    virtual void when_served(std::function<void()> ready) = 0;
};

// `bus` is the shared session connection; `settings` must outlive the menu.
std::unique_ptr<DbusTrayMenu> make_dbus_tray_menu(GDBusConnection* bus,
                                                  const TraySettings& settings);

}  // namespace kinetta
