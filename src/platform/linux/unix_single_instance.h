#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/handover_listener.h"
#include "platform/single_instance.h"

namespace kinetta {

// The abstract socket name every launch of user `uid` with `key` (the
// user's secret, see instance_key.h) looks for, whatever its environment.
// Launches with different `scope`s (test runs side by side) get different
// names; the name always fits a socket address.
std::string single_instance_name(std::string_view identifier, uid_t uid, std::string_view key,
                                 std::string_view scope = {});

// A fresh name once the one in use is found held by another user, or none.
// Every launch of this user that asks must come to the same name.
using RenameWhenTaken = std::function<std::optional<std::string>()>;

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
// checked by peer credentials at both ends. A name another user holds is
// traded for the one `rename` gives. Whatever cannot be made sound, a running
// instance that does not answer and one that refuses the message are said on
// `report` (standard error).
std::unique_ptr<SingleInstance> make_unix_single_instance(std::string name,
                                                          RenameWhenTaken rename = {},
                                                          HandoverLimits limits = {},
                                                          ClaimTimes times = {},
                                                          std::ostream& report = std::cerr);

}  // namespace kinetta
