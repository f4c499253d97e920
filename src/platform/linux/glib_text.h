#pragma once

#include <glib.h>

#include <string>

namespace kinetta {

// Takes a GLib-allocated text (null reads as empty) and frees it.
inline std::string gfree_string(char* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

}  // namespace kinetta
