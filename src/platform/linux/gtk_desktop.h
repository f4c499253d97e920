#pragma once

#include <memory>

#include "platform/desktop.h"

namespace kinetta {

// GTK 3 + WebKitGTK desktop. Call once, on the main thread, before anything
// else touches GTK.
std::unique_ptr<Desktop> make_gtk_desktop(int& argc, char**& argv);

}  // namespace kinetta
