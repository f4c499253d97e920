#pragma once
// Runs blocking work (speech synthesis, the sign-in flow) off the UI thread.

#include <functional>

#include "platform/result.h"

namespace kinetta {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;

    // Queues the task and returns at once. Fails only when no thread at all
    // can be had to run it; the task is then dropped without running.
    [[nodiscard]] virtual Status spawn(std::function<void()> task) = 0;
};

}  // namespace kinetta
