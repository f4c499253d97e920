#pragma once

#include <string>
#include <string_view>

namespace kinetta {

// "scheme://host[:port]" of an absolute address; empty when it has none.
std::string origin_of_uri(std::string_view uri);

}  // namespace kinetta
