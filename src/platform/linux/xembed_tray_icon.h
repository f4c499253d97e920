#pragma once
// The older XEmbed tray icon, for panels without a StatusNotifierItem host: a
// left click activates, a right click opens the menu, a middle click chooses
// the menu's first item.

#include <memory>
#include <string>

#include "platform/tray.h"

namespace kinetta {

class XEmbedTrayIcon {
  public:
    virtual ~XEmbedTrayIcon() = default;
    virtual void set_visible(bool visible) = 0;
};

// Created visible. `settings` must outlive the icon.
std::unique_ptr<XEmbedTrayIcon> make_xembed_tray_icon(const std::string& identifier,
                                                      const std::string& icon,
                                                      const TraySettings& settings);

}  // namespace kinetta
