#pragma once
// The short-lived HTTP listener on 127.0.0.1 that receives Google's redirect.
// Its sockets are close-on-exec so that the browser never inherits them.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "google_auth/sign_in_deadline.h"
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace kinetta {

struct AcceptedConnection {
    enum class Kind { connection, limit_passed, failed };
    Kind kind = Kind::failed;
    UniqueFd socket;  // non-blocking, close-on-exec
    bool loopback_peer = false;
};

class LoopbackListener {
  public:
    // Binds 127.0.0.1 on a port the system picks.
    static Result<LoopbackListener> open();

    Result<std::uint16_t> port() const;

    // Waits for the next connection until the deadline; transient accept
    // errors are retried.
    AcceptedConnection accept_next(const SignInDeadline& deadline);

    void close() { socket_.reset(); }

  private:
    explicit LoopbackListener(UniqueFd socket) : socket_(std::move(socket)) {}
    UniqueFd socket_;
};

// 127.0.0.0/8, or ::1 for IPv6.
bool is_loopback_peer(const sockaddr_storage& peer);

}  // namespace kinetta
