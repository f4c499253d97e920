#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/task_runner.h"

namespace kinetta {

// A few worker threads, started when work first needs them, run the queued
// tasks in order. However many tasks arrive, the thread count stays bounded:
// extra tasks wait in the queue rather than being refused.
class ThreadPoolTaskRunner final : public TaskRunner {
  public:
    static constexpr std::size_t default_workers = 4;

    explicit ThreadPoolTaskRunner(std::size_t max_workers = default_workers);
    // Waits for the queued and running tasks.
    ~ThreadPoolTaskRunner() override;
    ThreadPoolTaskRunner(const ThreadPoolTaskRunner&) = delete;
    ThreadPoolTaskRunner& operator=(const ThreadPoolTaskRunner&) = delete;

    Status spawn(std::function<void()> task) override;

  private:
    void work();

    const std::size_t max_workers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;  // guarded by mutex_
    std::vector<std::thread> workers_;         // guarded by mutex_
    std::size_t idle_workers_ = 0;             // guarded by mutex_
    bool stopping_ = false;                    // guarded by mutex_
};

}  // namespace kinetta
