#pragma once
// The notification-area icon with its menu.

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

enum class TrayButton { left, right, middle };
enum class TrayButtonState { up, down };

struct TrayClick {
    TrayButton button;
    TrayButtonState state;
};

struct TraySettings {
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
    std::optional<std::string> icon_png;  // created without an image when absent
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void(const TrayClick&)> on_click;
};

class Tray {
public:
    virtual ~Tray() = default;
};

}  // namespace kinetta
