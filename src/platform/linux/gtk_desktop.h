#pragma once

#include <memory>

#include "platform/desktop.h"
#include "platform/linux/gtk_main_window.h"

namespace kinetta {

// GTK 3 + WebKitGTK desktop. Call once, on the main thread, before anything
// else touches GTK. `attach` runs once the main window's web view exists.
std::unique_ptr<Desktop> make_gtk_desktop(int& argc, char**& argv, WebViewAttach attach = nullptr);

}  // namespace kinetta
