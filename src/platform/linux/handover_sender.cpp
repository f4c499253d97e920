#include "platform/linux/handover_sender.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/handover_frame.h"
#include "platform/unique_fd.h"

namespace kinetta {
namespace {

// Blocking calls on the socket wait at most until the deadline.
bool wait_at_most_until(int fd, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(deadline - steady_clock::now());
    if (left <= microseconds(0)) return false;
    const timeval timeout{static_cast<time_t>(left.count() / 1'000'000),
                          static_cast<suseconds_t>(left.count() % 1'000'000)};
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

}  // namespace

bool send_handover(const sockaddr_un& address, const std::string& data,
                   std::chrono::steady_clock::time_point deadline) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid() || !wait_at_most_until(fd.get(), deadline)) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !peer_is_this_user(fd.get())) {
        return false;
    }

    const std::string frame = handover_frame(data);
    std::size_t sent = 0;
    while (sent < frame.size() && wait_at_most_until(fd.get(), deadline)) {
        const ssize_t n = ::send(fd.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace kinetta
