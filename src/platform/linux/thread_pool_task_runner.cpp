#include "platform/linux/thread_pool_task_runner.h"

#include <system_error>

namespace kinetta {

ThreadPoolTaskRunner::ThreadPoolTaskRunner(std::size_t max_workers)
    : max_workers_(max_workers > 0 ? max_workers : 1) {}

ThreadPoolTaskRunner::~ThreadPoolTaskRunner() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        workers = std::move(workers_);
    }
    ready_.notify_all();
    for (auto& worker : workers) worker.join();
}

Status ThreadPoolTaskRunner::spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_workers_ >= queue_.size() || workers_.size() >= max_workers_) {
        ready_.notify_one();
        return ok_status();
    }
    try {
        workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& error) {
        // A worker that already runs will come to the task in its turn.
        if (!workers_.empty()) return ok_status();
        queue_.pop_back();
        return make_error(error.what());
    }
    return ok_status();
}

void ThreadPoolTaskRunner::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_workers_;
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_workers_;
        if (queue_.empty()) return;  // stopping, nothing left to run
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        // The task's captures go here, before the next one is taken.
        task = nullptr;
        lock.lock();
    }
}

}  // namespace kinetta
