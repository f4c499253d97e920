/*
 * Lists named abstract Unix sockets and their owners through one dump request on a
 * NETLINK_SOCK_DIAG socket. send_request asks for AF_UNIX sockets in every state, with name and
 * uid attributes. abstract_sockets_from_kernel reads replies until NLMSG_DONE and passes each
 * entry to read_entry. A send or receive failure, a kernel error message or an entry without an
 * owner makes the whole answer none rather than a partial list.
 */
#include "platform/linux/abstract_socket_census.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace kinetta {
namespace {

constexpr std::size_t reply_buffer_bytes = 64 * 1024;

struct Request {
    nlmsghdr header;
    unix_diag_req body;
};

bool send_request(int fd) {
    Request request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.sdiag_family = AF_UNIX;
    // Setting every bit asks for sockets in any state, listening or not.
    request.body.udiag_states = ~0u;
    request.body.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    while (true) {
        // A send interrupted by a signal is tried again; any other result gives false.
        if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) == static_cast<ssize_t>(sizeof request)) {
            return true;
        }
        if (errno != EINTR) return false;
    }
}

// One socket's entry; false when the kernel left out the owner, which it
// does when it cannot give it.
bool read_entry(const nlmsghdr* message, std::vector<AbstractSocket>& found) {
    if (message->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) return false;
    const auto* entry = static_cast<const unix_diag_msg*>(NLMSG_DATA(message));
    AbstractSocket socket;
    socket.inode = entry->udiag_ino;
    // Unix sockets report their state in the TCP states' numbers.
    socket.listening = entry->udiag_state == TCP_LISTEN;
    bool named = false;
    bool owned = false;
    int left = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *entry));
    for (auto* attribute = reinterpret_cast<const rtattr*>(entry + 1); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const std::size_t bytes = RTA_PAYLOAD(attribute);
        // Abstract names begin with a NUL byte, which is dropped. Path names, and a name that is
        // only the NUL, are not recorded.
        if (attribute->rta_type == UNIX_DIAG_NAME && bytes > 1 && data[0] == '\0') {
            socket.name.assign(data + 1, bytes - 1);
            named = true;
        } else if (attribute->rta_type == UNIX_DIAG_UID && bytes >= sizeof(uid_t)) {
            // Copied byte by byte, since the attribute data need not be aligned for uid_t.
            std::memcpy(&socket.owner, data, sizeof(uid_t));
            owned = true;
        }
    }
    if (!owned) return false;
    // A socket with an owner but no abstract name is skipped and does not fail the census.
    if (named) found.push_back(std::move(socket));
    return true;
}

}  // namespace

std::optional<std::vector<AbstractSocket>> abstract_sockets_from_kernel() {
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd.valid() || !send_request(fd.get())) return std::nullopt;

    std::vector<AbstractSocket> found;
    std::vector<char> buffer(reply_buffer_bytes);
    while (true) {
        const ssize_t got = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        // An error or an empty read ends with none, because the dump never reached NLMSG_DONE.
        if (got <= 0) return std::nullopt;
        int left = static_cast<int>(got);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type == NLMSG_DONE) return found;
            if (message->nlmsg_type == NLMSG_ERROR) return std::nullopt;
            // Other message types in the reply are skipped.
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            if (!read_entry(message, found)) return std::nullopt;
        }
    }
}

}  // namespace kinetta
