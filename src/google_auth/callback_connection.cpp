/*
 * Does the socket I/O for one callback connection. recv and send are repeated until they report
 * EAGAIN, and then poll waits for the socket to be ready, so a non-blocking socket is handled.
 * Reading is bounded both by its own read_limit and by the sign-in deadline, while writing the
 * reply is bounded only by the deadline. Calls interrupted by EINTR are retried.
 */
#include "google_auth/callback_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace kinetta {
namespace {

// The limit is checked before each read of up to read_chunk bytes, so the buffer can end up to
// 1,023 bytes over it.
constexpr std::size_t request_buffer_limit = 12'288;
constexpr std::size_t read_chunk = 1'024;

}  // namespace

CallbackRequest read_callback_request(int socket, std::chrono::milliseconds read_limit,
                                      const SignInDeadline& deadline) {
    using End = CallbackRequest::End;
    const auto read_until = SignInDeadline::Clock::now() + read_limit;
    CallbackRequest request{End::received, {}};
    for (;;) {
        if (request.bytes.size() >= request_buffer_limit) return request;
        // The header terminator ends reading, and no body is waited for. Searching the whole
        // buffer on each pass is bounded by the size limit above.
        if (request.bytes.find("\r\n\r\n") != std::string::npos) return request;
        char chunk[read_chunk];
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got > 0) {
            request.bytes.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        // When the peer closes, the bytes received so far are returned as received, possibly none.
        if (got == 0) return request;
        if (errno == EINTR) continue;
        // Any other recv error discards the bytes read so far.
        if (errno != EAGAIN && errno != EWOULDBLOCK) return CallbackRequest{End::read_failed, {}};

        pollfd waiting{socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, deadline.poll_timeout_ms(read_until));
        if (ready < 0 && errno != EINTR) return CallbackRequest{End::read_failed, {}};
        // On a timeout the sign-in deadline is checked first, so sign_in_limit_passed wins when
        // both limits have passed. Otherwise, as after readiness or EINTR, the loop reads again.
        if (ready == 0) {
            if (deadline.passed()) return CallbackRequest{End::sign_in_limit_passed, {}};
            if (SignInDeadline::Clock::now() >= read_until) {
                return CallbackRequest{End::read_limit_passed, {}};
            }
        }
    }
}

ReplyEnd send_callback_reply(int socket, std::string_view reply, const SignInDeadline& deadline) {
    std::size_t sent = 0;
    while (sent < reply.size()) {
        // MSG_NOSIGNAL: a browser that hung up must not raise SIGPIPE.
        const ssize_t wrote =
            ::send(socket, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (wrote >= 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (errno == EINTR) continue;
        // Hard errors, such as EPIPE after the browser closed, stop sending and report done.
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ReplyEnd::done;
        pollfd waiting{socket, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, deadline.poll_timeout_ms(deadline.at()));
        if (ready < 0 && errno != EINTR) return ReplyEnd::done;
        // A poll timeout before the deadline simply retries the send.
        if (ready == 0 && deadline.passed()) return ReplyEnd::sign_in_limit_passed;
    }
    return ReplyEnd::done;
}

}  // namespace kinetta
