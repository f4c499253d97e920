#include "google_auth/loopback_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>

namespace kinetta::testing {
namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

// Binding port 0 lets the kernel choose the port, and getsockname reads it back. On any failure an
// invalid socket is returned and port is left unchanged.
UniqueFd listen_on_loopback(int extra_socket_flags, std::uint16_t& port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | extra_socket_flags, 0));
    sockaddr_in address = loopback_address(0);
    socklen_t length = sizeof address;
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), 16) != 0 ||
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return UniqueFd{};
    }
    port = ntohs(address.sin_port);
    return socket;
}

// errno is saved across reset() so that the close cannot overwrite the connect failure that
// loopback_port_refuses reads.
UniqueFd connect_to_loopback(std::uint16_t port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback_address(port);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int failure = errno;
        socket.reset();
        errno = failure;
    }
    return socket;
}

// The listener is closed as soon as the temporary goes away, so nothing listens on the port
// returned. It returns 0 if listening failed.
std::uint16_t unused_loopback_port() {
    std::uint16_t port = 0;
    listen_on_loopback(0, port);
    return port;
}

bool loopback_port_refuses(std::uint16_t port) {
    return !connect_to_loopback(port).valid() && errno == ECONNREFUSED;
}

// SilentListener's socket is non-blocking, so accept4 returns at once and succeeds only if a
// connection is already queued. That connection is closed straight away.
bool SilentListener::was_contacted() {
    return UniqueFd(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC)).valid();
}

}  // namespace kinetta::testing
