#pragma once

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
};

// `settings` must outlive the menu.
std::unique_ptr<DbusTrayMenu> make_dbus_tray_menu(const TraySettings& settings);

// The label as dbusmenu shows it: underscores mark access keys there, so a
// plain one is doubled.
std::string dbusmenu_label(const std::string& text);

}  // namespace kinetta
