#pragma once
// Plain TCP sockets on 127.0.0.1 for the sign-in tests.

#include <sys/socket.h>

#include <cstdint>

#include "platform/unique_fd.h"

namespace kinetta::testing {

// A listening socket on a port the system picks; port receives it.
UniqueFd listen_on_loopback(int extra_socket_flags, std::uint16_t& port);

// Invalid when the connection fails; errno tells why.
UniqueFd connect_to_loopback(std::uint16_t port);

// A loopback port that was free a moment ago and has no listener now.
std::uint16_t unused_loopback_port();

// True when a TCP connection to 127.0.0.1:port is refused.
bool loopback_port_refuses(std::uint16_t port);

// A loopback listener that never answers; it only tells whether anyone
// tried to connect.
class SilentListener {
  public:
    SilentListener() : socket_(listen_on_loopback(SOCK_NONBLOCK, port_)) {}
    std::uint16_t port() const { return port_; }
    bool was_contacted();

  private:
    std::uint16_t port_ = 0;  // set while socket_ is made
    UniqueFd socket_;
};

}  // namespace kinetta::testing
