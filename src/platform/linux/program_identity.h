#pragma once

#include <string>

namespace kinetta {

// Names the process after the application identifier before GTK starts: the
// GLib program name, and through it the window's class (WM_CLASS, the Wayland
// app id), then match the desktop entry. Sound servers and the like show the
// product name.
void set_program_identity(const std::string& identifier, const std::string& product_name);

}  // namespace kinetta
