#pragma once

#include <optional>
#include <string>

namespace kinetta {

// What the tray and the notifications show: the icon theme's name for the
// application's icon when it is installed there (under the identifier, as
// `cmake --install` lays it out), else the embedded icon written to a file,
// else "" when there is neither.
std::string application_icon(const std::string& identifier,
                             const std::optional<std::string>& embedded_png);

}  // namespace kinetta
