/*
 * Sets GLib's program name and its user-visible application name from the two arguments.
 */
#include "platform/linux/program_identity.h"

#include <glib.h>

namespace kinetta {

void set_program_identity(const std::string& identifier, const std::string& product_name) {
    g_set_prgname(identifier.c_str());
    g_set_application_name(product_name.c_str());
}

}  // namespace kinetta
