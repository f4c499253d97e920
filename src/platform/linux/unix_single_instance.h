#pragma once

#include <chrono>
#include <iostream>
#include <memory>

#include "platform/linux/abstract_socket_census.h"
#include "platform/linux/handover_listener.h"
#include "platform/linux/instance_names.h"
#include "platform/single_instance.h"

namespace kinetta {

struct ClaimTimes {
    // How long a launch waits for the running instance to read its message.
    std::chrono::milliseconds answer_wait{10'000};
    // An instance listens as soon as it holds its name: a name that is held
    // without being listened on for longer is passed over.
    std::chrono::milliseconds refused_grace{2'000};
};

// The first launch binds an abstract Unix socket of `names` and listens on
// it: holding it is the claim, which the system gives up when the process
// ends, and no file or folder can take it away. Abstract names are open to
// every user, so a launch first asks `census` who holds which: it hands its
// message to a socket of this user's that listens under one of `names`,
// checked by peer credentials at both ends, and otherwise claims the lowest
// name of the series that no other user holds. Launches at once race for the
// same name, and one that finds another of this user's instances after it
// claimed gives way to it.
//
// Without a census (a kernel that cannot give socket owners) the names are
// tried in order, and one whose holder cannot be shown to be this user is
// passed over; an earlier build's instance is not looked for then.
//
// Whatever cannot be made sound, a running instance that does not answer and
// one that refuses the message are said on `report` (standard error).
std::unique_ptr<SingleInstance> make_unix_single_instance(
    InstanceNames names, AbstractSocketCensus census = abstract_sockets_from_kernel,
    HandoverLimits limits = {}, ClaimTimes times = {}, std::ostream& report = std::cerr);

}  // namespace kinetta
