#include "platform/linux/thread_start_check.h"

#include <sched.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace kinetta {
namespace {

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

std::timed_mutex& thread_start_order() {
    static std::timed_mutex order;
    return order;
}

}  // namespace

bool run_with_a_free_thread(const std::function<void()>& start, std::chrono::milliseconds wait) {
    std::unique_lock order(thread_start_order(), std::defer_lock);
    if (wait == wait_as_long_as_it_takes) {
        order.lock();
    } else if (!order.try_lock_for(wait)) {
        return false;
    }
    if (!a_thread_can_start()) return false;
    start();
    return true;
}

}  // namespace kinetta
