#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context/page_files.h"

namespace kinetta {

// The page files compressed into this executable.
const PageFiles& embedded_page_files();

// PNG bytes of the embedded application icon of the given size, if there is one.
std::optional<std::string> embedded_icon_png(int size);

}  // namespace kinetta
