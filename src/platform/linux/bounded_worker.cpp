#include "platform/linux/bounded_worker.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace kinetta {

struct BoundedWorker::State {
    struct Job {
        BoundedWorker::Job work;
        std::function<void()> after_caller_left;
        std::optional<Status> result;
        bool caller_left = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> queue;
    bool busy = false;
    bool stopping = false;
};

// Shares the state, not the worker object: a thread left inside a stalled
// job may outlive it.
void BoundedWorker::work(std::shared_ptr<State> state, std::string name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty()) return;
        auto job = std::move(state->queue.front());
        state->queue.pop_front();
        state->busy = true;
        lock.unlock();
        const std::function<bool()> caller_waits = [&state, &job] {
            std::lock_guard waiting(state->mutex);
            return !job->caller_left;
        };
        Status status = job->work(caller_waits);
        job->work = nullptr;
        lock.lock();
        // Decided under the lock: either the caller takes the status, or it
        // has left and what the job did is undone.
        job->result = std::move(status);
        auto undo = std::move(job->after_caller_left);
        job->after_caller_left = nullptr;
        const bool caller_left = job->caller_left;
        state->changed.notify_all();
        lock.unlock();
        if (caller_left && undo) undo();
        undo = nullptr;
        lock.lock();
        state->busy = false;
    }
}

BoundedWorker::BoundedWorker(std::string thread_name)
    : state_(std::make_shared<State>()), thread_name_(std::move(thread_name)) {}

BoundedWorker::~BoundedWorker() {
    bool busy;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        busy = state_->busy;
    }
    state_->changed.notify_all();
    if (!thread_.joinable()) return;
    // Nobody waits while this runs, so a busy thread is in a job its caller
    // gave up on; it ends on its own when the service answers or times out.
    if (busy) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

std::optional<Status> BoundedWorker::run(Job job, std::chrono::milliseconds limit,
                                         std::function<void()> after_caller_left) {
    auto queued = std::make_shared<State::Job>(
        State::Job{std::move(job), std::move(after_caller_left), std::nullopt, false});
    std::unique_lock lock(state_->mutex);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(work, state_, thread_name_);
        } catch (const std::system_error& error) {
            return Status(make_error(error.what()));
        }
    }
    state_->queue.push_back(queued);
    state_->changed.notify_all();
    if (state_->changed.wait_for(lock, limit, [&] { return queued->result.has_value(); })) {
        return std::move(queued->result);
    }
    queued->caller_left = true;
    // Still waiting behind a stalled job: withdrawn, so the queue never grows.
    auto& queue = state_->queue;
    queue.erase(std::remove(queue.begin(), queue.end(), queued), queue.end());
    return std::nullopt;
}

}  // namespace kinetta
