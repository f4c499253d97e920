#pragma once

#include <string>
#include <string_view>

namespace kinetta {

// Decodes %XX escapes into the bytes they stand for; a "%" not followed by two
// hex digits stays as it is. The result need not be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace kinetta
