#pragma once

#include <sys/types.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/handover_listener.h"
#include "platform/single_instance.h"

namespace kinetta {

// The abstract socket name every launch of user `uid` looks for, whatever
// its environment. Launches with different `scope`s (test runs side by side)
// get different names; the name always fits a socket address.
std::string single_instance_name(std::string_view identifier, uid_t uid,
                                 std::string_view scope = {});

struct ClaimTimes {
    // How long a launch waits for the running instance to read its message.
    std::chrono::milliseconds answer_wait{10'000};
    // An instance listens as soon as it holds the name: a holder that refuses
    // connections for longer is something else.
    std::chrono::milliseconds refused_grace{2'000};
};

// The first launch binds the abstract Unix socket `name`: holding it is the
// claim, which the system gives up when the process ends, and no file or
// folder can take it away. A later launch hands its message over on it,
// checked by peer credentials. Whatever cannot be made sound, and a running
// instance that does not answer, is said on `report` (standard error).
std::unique_ptr<SingleInstance> make_unix_single_instance(std::string name,
                                                          HandoverLimits limits = {},
                                                          ClaimTimes times = {},
                                                          std::ostream& report = std::cerr);

}  // namespace kinetta
