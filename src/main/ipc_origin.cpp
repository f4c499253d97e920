#include "main/ipc_origin.h"

namespace kinetta {

std::string origin_of_uri(std::string_view uri) {
    const auto separator = uri.find("://");
    if (separator == std::string_view::npos || separator == 0) return {};
    const auto authority_end = uri.find_first_of("/?#", separator + 3);
    const std::string_view origin = uri.substr(0, authority_end);
    if (origin.size() == separator + 3) return {};
    return std::string(origin);
}

}  // namespace kinetta
