#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace kinetta {

// A new reference, or nullptr when the bytes are not a readable PNG.
GdkPixbuf* pixbuf_from_png(const std::string& png);

}  // namespace kinetta
