#pragma once
// One running instance per user: the first holds a name that later launches
// find, and receives their hand-over messages.

#include <cstddef>
#include <functional>
#include <string>

namespace kinetta {

inline constexpr unsigned handover_tag = 1542;
// More than any launch can send: Linux caps a command line at 6 MiB, and a
// folder at 4 KiB. A longer frame is not a launch's, and is turned down.
inline constexpr std::size_t handover_max_bytes = 8 * 1024 * 1024;

enum class InstanceRole {
    first,        // this process holds the name and receives hand-overs
    handed_over,  // another instance runs and read the message
    unanswered,   // an instance of this user's was reached but did not answer (said on
                  // standard error)
    declined,     // another instance runs and turned the message down (said on standard error)
    alone,        // no name could be claimed (said on standard error): runs on its own and
                  // keeps trying to claim one
};

class SingleInstance {
  public:
    virtual ~SingleInstance() = default;
    // Becomes the first instance, or sends `message` (tagged 1542) to the
    // running one, waiting for it to answer no longer than the claim's answer
    // wait (10,000 ms unless told otherwise).
    virtual InstanceRole claim(const std::string& message) = 0;
    // First instance, or one running alone once it claims a name: every
    // received message is passed on, on the main loop.
    virtual void on_message(std::function<void(std::string data)> receiver) = 0;
};

}  // namespace kinetta
