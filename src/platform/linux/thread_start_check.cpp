#include "platform/linux/thread_start_check.h"

#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kinetta {
namespace {

// Whether `count` threads can run at once: each started one waits until all
// have started or one could not. Their places are free again only once the
// system has fully released them: their /proc entries are gone.
bool threads_can_start(std::size_t count) {
    std::mutex mutex;
    std::condition_variable trial_over;
    bool over = false;
    std::vector<pid_t> ids(count, 0);
    std::vector<std::thread> trials;
    bool started = true;
    for (std::size_t i = 0; i < count && started; ++i) {
        try {
            trials.emplace_back([&, i] {
                std::unique_lock lock(mutex);
                ids[i] = ::gettid();
                trial_over.wait(lock, [&] { return over; });
            });
        } catch (const std::system_error&) {
            started = false;
        }
    }
    {
        std::lock_guard lock(mutex);
        over = true;
    }
    trial_over.notify_all();
    for (auto& trial : trials) trial.join();
    for (const pid_t id : ids) {
        if (id == 0) continue;
        const std::string entry = "/proc/self/task/" + std::to_string(id);
        while (::access(entry.c_str(), F_OK) == 0) ::sched_yield();
    }
    return started;
}

std::timed_mutex& thread_start_order() {
    static std::timed_mutex order;
    return order;
}

}  // namespace

bool run_with_free_threads(std::size_t threads, const std::function<void()>& start,
                           std::chrono::milliseconds wait) {
    std::unique_lock order(thread_start_order(), std::defer_lock);
    if (wait == wait_as_long_as_it_takes) {
        order.lock();
    } else if (!order.try_lock_for(wait)) {
        return false;
    }
    if (!threads_can_start(threads)) return false;
    start();
    return true;
}

}  // namespace kinetta
