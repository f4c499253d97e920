#pragma once
// The second launch's side of the hand-over.

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <string>

namespace kinetta {

enum class HandoverOutcome {
    read,        // the running instance answered that it read the message
    unanswered,  // connected to this user's socket, but no answer came by the deadline
    refused,     // nothing listens at the address
    not_ours,    // the socket there is another user's
    declined,    // the running instance turned the message down: final
    closed,      // the connection ended without an answer: worth another try
    busy,        // the holder's queue is full: nothing was sent, nor is it known whose
    no_socket,   // no socket could be made to reach it (out of descriptors)
};

// Connects to the running instance at `address`, sends one frame with
// `data` and waits for its answer, giving up at `deadline`. A full queue is
// answered at once: whether to wait on it is the caller's to judge.
HandoverOutcome send_handover(const sockaddr_un& address, socklen_t address_length,
                              const std::string& data,
                              std::chrono::steady_clock::time_point deadline);

}  // namespace kinetta
