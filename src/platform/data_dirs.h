#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace kinetta {

// The user's local application-data folder joined with the application
// identifier, created with mode 0700 (the web view's data and the voice cache).
Result<std::filesystem::path> local_data_dir(const std::string& identifier);

// A per-user folder for runtime files (lock, socket): $XDG_RUNTIME_DIR, else
// the local data folder.
Result<std::filesystem::path> runtime_dir(const std::string& identifier);

}  // namespace kinetta
