#pragma once

#include <string>

namespace kinetta {

// The tray and the notifications take their image from a file: writes the
// icon into the runtime folder and answers its path, or "" when it cannot.
std::string write_icon_file(const std::string& identifier, const std::string& png);

}  // namespace kinetta
