#pragma once

#include <filesystem>
#include <string>

namespace kinetta {

// The tray and the notifications take their image from a file: writes the
// icon into the runtime folder and answers its path, or "" when it cannot.
// The file is written once per process, under a temporary name and then
// renamed into place, so a reader never sees it half-written.
std::string write_icon_file(const std::string& identifier, const std::string& png);

// The same into `folder`, for tests.
std::string write_icon_file_in(const std::filesystem::path& folder, const std::string& identifier,
                               const std::string& png);

}  // namespace kinetta
