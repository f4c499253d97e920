#include "platform/linux/handover_sender.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/linux/handover_frame.h"
#include "platform/unique_fd.h"

namespace kinetta {
namespace {

using Clock = std::chrono::steady_clock;

// The next blocking call of kind `option` on the socket waits at most until
// the deadline; false once it has passed.
bool wait_at_most_until(int fd, int option, Clock::time_point deadline) {
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(deadline - Clock::now());
    if (left <= microseconds(0)) return false;
    const timeval timeout{static_cast<time_t>(left.count() / 1'000'000),
                          static_cast<suseconds_t>(left.count() % 1'000'000)};
    return ::setsockopt(fd, SOL_SOCKET, option, &timeout, sizeof timeout) == 0;
}

bool timed_out(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Each step answers how the hand-over ended, or none to go on.
using Step = std::optional<HandoverOutcome>;

Step connect_to(int fd, const sockaddr_un& address, socklen_t length) {
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno == EINTR) continue;
        return timed_out(errno) ? HandoverOutcome::busy : HandoverOutcome::refused;
    }
    if (!peer_is_this_user(fd)) return HandoverOutcome::not_ours;
    // Sending and the answer wait with time-outs of their own from here.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return HandoverOutcome::closed;
    }
    return std::nullopt;
}

HandoverOutcome outcome_of(char answer) {
    if (answer == handover_answer) return HandoverOutcome::read;
    if (answer == handover_refusal) return HandoverOutcome::declined;
    return HandoverOutcome::closed;
}

// The instance turns a message that is too long down before it has all of
// it, so its answer may be waiting although sending the rest failed.
HandoverOutcome answer_waiting(int fd) {
    char answer = 0;
    return ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1 ? outcome_of(answer) : HandoverOutcome::closed;
}

Step send_frame(int fd, const std::string& frame, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (!wait_at_most_until(fd, SO_SNDTIMEO, deadline)) return HandoverOutcome::unanswered;
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && timed_out(errno)) return HandoverOutcome::unanswered;
        if (n <= 0) return answer_waiting(fd);
        sent += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

HandoverOutcome await_answer(int fd, Clock::time_point deadline) {
    while (true) {
        if (!wait_at_most_until(fd, SO_RCVTIMEO, deadline)) return HandoverOutcome::unanswered;
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && timed_out(errno)) return HandoverOutcome::unanswered;
        return n == 1 ? outcome_of(answer) : HandoverOutcome::closed;
    }
}

}  // namespace

HandoverOutcome send_handover(const sockaddr_un& address, socklen_t address_length,
                              const std::string& data, Clock::time_point deadline) {
    // Without blocking: a connection that cannot be made at once would not
    // show whose socket it is.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return HandoverOutcome::no_socket;
    if (Step ended = connect_to(fd.get(), address, address_length)) return *ended;
    if (Step ended = send_frame(fd.get(), handover_frame(data), deadline)) return *ended;
    return await_answer(fd.get(), deadline);
}

}  // namespace kinetta
