#pragma once
// Who holds which abstract Unix socket names, read from the kernel's socket
// diagnostics (NETLINK_SOCK_DIAG): unlike /proc/net/unix, it gives each
// socket's owner, so a name can be known as another user's before anything
// is sent to it.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kinetta {

struct AbstractSocket {
    std::string name;  // without the leading NUL
    uid_t owner = 0;
    unsigned long inode = 0;
    bool listening = false;
};

// Every abstract Unix socket with a name in this network namespace, or none
// when the kernel cannot tell (no socket diagnostics, or none that give the
// owner: before Linux 5.3).
using AbstractSocketCensus = std::function<std::optional<std::vector<AbstractSocket>>()>;

std::optional<std::vector<AbstractSocket>> abstract_sockets_from_kernel();

}  // namespace kinetta
