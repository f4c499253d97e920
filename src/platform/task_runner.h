#pragma once
// Runs blocking work (speech synthesis, the sign-in flow) off the UI thread.

#include <functional>

namespace kinetta {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    virtual void spawn(std::function<void()> task) = 0;
};

}  // namespace kinetta
