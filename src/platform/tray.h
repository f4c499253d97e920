#pragma once
// The notification-area icon with its menu: a left click activates the icon,
// a right click opens the menu, and a middle click chooses the menu's first
// item.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace kinetta {

struct TrayMenuItem {
    std::string id;
    std::string text;
};

struct TraySettings {
    std::string tooltip;                  // shown as the icon's title
    std::vector<TrayMenuItem> menu;       // the first item is also the middle click's
    std::optional<std::string> icon_png;  // created without an image when absent
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void()> on_activate;    // the left click
};

class Tray {
  public:
    virtual ~Tray() = default;
};

}  // namespace kinetta
