#pragma once

#include "platform/task_runner.h"

namespace kinetta {

// Every task gets a detached thread of its own: tasks are few and long
// (speech synthesis, a sign-in that waits for the browser).
class ThreadTaskRunner final : public TaskRunner {
public:
    void spawn(std::function<void()> task) override;
};

}  // namespace kinetta
