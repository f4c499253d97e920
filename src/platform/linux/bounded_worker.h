#pragma once
// One long-lived thread that runs jobs in turn, for a service that may stop
// answering: a caller waits for its own job at most a given time, so a
// stalled service holds one thread and no caller, however many come.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/result.h"

namespace kinetta {

class BoundedWorker {
  public:
    // A job learns through `caller_waits` whether its caller still waits for
    // it, so that it can leave undone what nobody wants any more.
    using Job = std::function<Status(const std::function<bool()>& caller_waits)>;

    // The thread starts with the first job and carries `thread_name`.
    explicit BoundedWorker(std::string thread_name);
    // Waits for the thread, unless it is still inside a job nobody waits for.
    ~BoundedWorker();

    BoundedWorker(const BoundedWorker&) = delete;
    BoundedWorker& operator=(const BoundedWorker&) = delete;

    // The job's status, or none when it has not ended within `limit`. A job
    // that has not started by then is dropped; one that has goes on to its
    // end, and `after_caller_left` then runs on the thread, so that what the
    // job did can be undone. Both are released on the thread once started.
    // When no thread can be started the answer is the system's text.
    std::optional<Status> run(Job job, std::chrono::milliseconds limit,
                              std::function<void()> after_caller_left = {});

  private:
    struct State;
    static void work(std::shared_ptr<State> state, std::string name);

    std::shared_ptr<State> state_;
    std::string thread_name_;
    std::thread thread_;
};

}  // namespace kinetta
