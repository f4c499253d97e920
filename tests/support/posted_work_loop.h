#pragma once
// A main loop for tests: posted work waits in a queue until the test's own
// thread runs it, as the window's loop would.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/main_loop.h"

namespace kinetta::testing {

class PostedWorkLoop final : public MainLoop {
  public:
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ready_.notify_one();
    }

    // Runs posted work on the calling thread until `done` says so.
    void run_until(const std::function<bool()>& done) {
        while (!done()) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !queue_.empty(); });
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace kinetta::testing
