#pragma once
// The verdict on one request that reached the loopback callback.

#include <cstdint>
#include <string>
#include <string_view>

namespace kinetta {

struct CallbackOutcome {
    enum class Kind { invalid, code, error };
    Kind kind = Kind::invalid;
    std::string code;  // set for Kind::code
};

CallbackOutcome check_callback(std::string_view request_bytes, std::uint16_t port,
                               std::string_view state);

}  // namespace kinetta
