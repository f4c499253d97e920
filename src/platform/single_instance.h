#pragma once
// One running instance per user: the first holds a lock and receives the
// hand-over messages of later launches.

#include <cstddef>
#include <functional>
#include <string>

namespace kinetta {

inline constexpr unsigned handover_tag = 1542;
// More than any launch can send: Linux caps a command line at 6 MiB, and a
// folder at 4 KiB. A longer frame is not a launch's, and is turned down.
inline constexpr std::size_t handover_max_bytes = 8 * 1024 * 1024;

enum class InstanceRole {
    first,        // this process holds the lock and receives hand-overs
    handed_over,  // another instance runs and read the message
    unanswered,   // another instance runs but did not answer (said on standard error)
    declined,     // another instance runs and turned the message down (said on standard error)
    alone,        // no sound claim could be made (said on standard error): runs on its own
};

class SingleInstance {
  public:
    virtual ~SingleInstance() = default;
    // Becomes the first instance, or sends `message` (tagged 1542) to the
    // running one, waiting at most 10,000 ms for it to answer.
    virtual InstanceRole claim(const std::string& message) = 0;
    // First instance: every received message is passed on, on the main loop.
    virtual void on_message(std::function<void(std::string data)> receiver) = 0;
};

}  // namespace kinetta
