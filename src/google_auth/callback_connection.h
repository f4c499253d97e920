#pragma once
// Reading one callback request and writing its reply on an accepted socket.

#include <chrono>
#include <string>
#include <string_view>

#include "google_auth/sign_in_deadline.h"

namespace kinetta {

struct CallbackRequest {
    enum class End { received, read_limit_passed, read_failed, sign_in_limit_passed };
    End end = End::read_failed;
    std::string bytes;
};

// Reads until a blank line, the peer's end of stream, or 12,288 bytes, within
// read_limit from now; what arrived counts however reading stopped.
CallbackRequest read_callback_request(int socket, std::chrono::milliseconds read_limit,
                                      const SignInDeadline& deadline);

enum class ReplyEnd { done, sign_in_limit_passed };

// A failed or short write is the browser's loss, not the sign-in's.
ReplyEnd send_callback_reply(int socket, std::string_view reply, const SignInDeadline& deadline);

}  // namespace kinetta
