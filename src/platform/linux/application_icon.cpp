/*
 * Chooses what the tray and notifications show by looking through the XDG data folders, the user's
 * first, for the 256-pixel hicolor PNG under the identifier, and falls back to writing the
 * embedded image to a file.
 */
#include "platform/linux/application_icon.h"

#include <glib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/linux/icon_file.h"

namespace kinetta {
namespace {

std::vector<std::filesystem::path> data_folders() {
    // The user's folder comes first, and GLib's list of system folders ends at a null entry, which
    // stops the loop.
    std::vector<std::filesystem::path> folders{g_get_user_data_dir()};
    for (const gchar* const* folder = g_get_system_data_dirs(); *folder; ++folder) {
        folders.emplace_back(*folder);
    }
    return folders;
}

bool icon_is_installed(const std::string& identifier) {
    // Every installed size is in the theme; the largest stands for them all.
    const std::filesystem::path icon =
        std::filesystem::path("icons/hicolor/256x256/apps") / (identifier + ".png");
    for (const auto& folder : data_folders()) {
        std::error_code error;
        // The error_code overload makes an unreadable folder count as not holding the icon instead
        // of throwing.
        if (std::filesystem::is_regular_file(folder / icon, error)) return true;
    }
    return false;
}

}  // namespace

std::string application_icon(const std::string& identifier,
                             const std::optional<std::string>& embedded_png) {
    if (icon_is_installed(identifier)) return identifier;
    return embedded_png ? write_icon_file(identifier, *embedded_png) : std::string();
}

}  // namespace kinetta
