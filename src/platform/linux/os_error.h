#pragma once

#include <cstring>
#include <string>

#include "platform/result.h"

namespace kinetta {

// The system's message for an error number, then " (os error N)".
inline Error os_error(int error_number) {
    return make_error(std::string(std::strerror(error_number)) + " (os error " +
                      std::to_string(error_number) + ")");
}

}  // namespace kinetta
