#include "google_auth/loopback_listener.h"

#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace kinetta {
namespace {

// Backlog given to listen for connections not yet accepted.
constexpr int pending_connection_queue = 16;

// Errors that concern only the connection being accepted, not the listener.
bool is_transient_accept_error(int error_number) {
    // Any errno not listed, such as EBADF or EMFILE, makes accept_next report the listener as
    // failed.
    switch (error_number) {
        case EINTR:
        case EAGAIN:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case EPERM:
            return true;
        default:
            return false;
    }
}

}  // namespace

Result<LoopbackListener> LoopbackListener::open() {
    const Error failure = make_error("Unable to open the local sign-in callback.");
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) return failure;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose a free port; port() reads it back afterwards.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), pending_connection_queue) != 0) {
        return failure;
    }
    return LoopbackListener(std::move(socket));
}

Result<std::uint16_t> LoopbackListener::port() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return make_error("Unable to read the local callback address.");
    }
    // Both families are handled, though open binds only IPv4; any other family is an error.
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return make_error("Unable to read the local callback address.");
}

AcceptedConnection LoopbackListener::accept_next(const SignInDeadline& deadline) {
    for (;;) {
        pollfd waiting{socket_.get(), POLLIN, 0};
        // Waits until the deadline; the timeout is capped at one day, so a timeout does not by
        // itself mean the deadline passed.
        const int ready = ::poll(&waiting, 1, deadline.poll_timeout_ms(deadline.at()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            // A default AcceptedConnection has kind failed, no socket and a non-loopback peer.
            return AcceptedConnection{};
        }
        if (ready == 0) {
            if (deadline.passed())
                return AcceptedConnection{AcceptedConnection::Kind::limit_passed, UniqueFd{},
                                          false};
            // Zero ready before the deadline happens after the one-day cap; it polls again.
            continue;
        }
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int connection = ::accept4(socket_.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            // The listener is non-blocking, so EAGAIN after a ready poll only means the connection
            // went away; poll again.
            if (is_transient_accept_error(errno)) continue;
            return AcceptedConnection{};
        }
        return AcceptedConnection{AcceptedConnection::Kind::connection, UniqueFd(connection),
                                  is_loopback_peer(peer)};
    }
}

bool is_loopback_peer(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
        return std::memcmp(&v6.sin6_addr, &in6addr_loopback, sizeof v6.sin6_addr) == 0;
    }
    return false;
}

}  // namespace kinetta
