#include "platform/linux/thread_start_check.h"

#include <sched.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>

namespace kinetta {

// The trial thread's place is free again only once the system has fully
// released it: its /proc entry is gone.
bool a_thread_can_start() {
    pid_t trial_id = 0;
    try {
        std::thread trial([&trial_id] { trial_id = ::gettid(); });
        trial.join();
    } catch (const std::system_error&) {
        return false;
    }
    const std::string entry = "/proc/self/task/" + std::to_string(trial_id);
    while (::access(entry.c_str(), F_OK) == 0) ::sched_yield();
    return true;
}

}  // namespace kinetta
