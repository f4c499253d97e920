#pragma once
// The notification-area icon with its menu. The Linux tray (StatusNotifierItem)
// reports no clicks of its own: a left click opens the menu, and a middle
// click activates the menu's first item, as choosing it would.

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
};

class Tray {
  public:
    virtual ~Tray() = default;
};

}  // namespace kinetta
