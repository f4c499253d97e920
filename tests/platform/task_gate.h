#pragma once
// Tasks for a task runner that wait at a gate until the test opens it, and
// say how many have started waiting and how many are done. An open gate lets
// each task through at once.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kinetta::testing {

struct TaskGate {
    explicit TaskGate(bool opened = false) : open(opened) {}

    std::mutex mutex;
    std::condition_variable changed;
    bool open;
    int waiting = 0;
    int done = 0;

    std::function<void()> task() {
        return [this] {
            std::unique_lock lock(mutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            ++done;
            changed.notify_all();
        };
    }

    // A safety net against a fault that would hang the test, not a timing.
    bool wait_until(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), condition);
    }
};

}  // namespace kinetta::testing
