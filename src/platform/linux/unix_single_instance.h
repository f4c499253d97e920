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
    // An instance listens as soon as it holds its name: a name that takes no
    // connection for longer, and is not known to be this user's instance, is
    // passed over.
    std::chrono::milliseconds refused_grace{2'000};
    // An instance that runs without a name tries to claim one after this,
    // then less and less often, up to once a minute.
    std::chrono::milliseconds retry_alone{1'000};
};

// The first launch binds an abstract Unix socket of `names` and listens on
// it: holding it is the claim, which the system gives up when the process
// ends, and no file or folder can take it away. Abstract names are open to
// every user, so a launch first asks `census` who holds which: it hands its
// message to a socket of this user's that listens under one of `names`,
// checked by peer credentials at both ends, and otherwise claims the lowest
// name of the series that no other user holds. Launches at once race for the
// same name, and one that finds another of this user's instances after it
// claimed gives way to it. When another user takes that lowest name between
// the census and the bind, the launch claims a slot drawn at random from the
// whole series instead, which the other user cannot take first; the census
// finds it all the same.
//
// Without a census (a kernel that cannot give socket owners, or a census
// that fails) the names are tried in order from the first: the launch hands
// over to the first holder that shows itself to be this user's, and passes
// over those shown to be another's and those that take no connection for the
// grace (all waited on together, while the launch holds the first free name).
// An earlier build's instance, and an instance on a drawn slot, are not
// looked for then.
//
// A launch that cannot claim a name runs without one and keeps trying on its
// main loop until it holds one. Whatever cannot be made sound, a running
// instance of this user's that does not answer and one that refuses the
// message are said on `report` (standard error).
std::unique_ptr<SingleInstance> make_unix_single_instance(
    InstanceNames names, AbstractSocketCensus census = abstract_sockets_from_kernel,
    HandoverLimits limits = {}, ClaimTimes times = {}, std::ostream& report = std::cerr);

}  // namespace kinetta
