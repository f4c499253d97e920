#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

namespace kinetta {

// The user's local application-data folder joined with the application
// identifier, created with mode 0700 (the web view's data and the voice
// cache). Something there that is not a folder is refused; a link to a
// folder is the user's choice and its target keeps its mode.
Result<std::filesystem::path> local_data_dir(const std::string& identifier);

// A per-user folder for runtime files (the application icon): $XDG_RUNTIME_DIR
// when it names an existing folder of this user's, else the local data folder.
Result<std::filesystem::path> runtime_dir(const std::string& identifier);

// Why $XDG_RUNTIME_DIR is set but passed over; none when it is used or unset.
std::optional<std::string> runtime_dir_passed_over();

}  // namespace kinetta
