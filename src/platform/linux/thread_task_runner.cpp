/*
 * Runs each task on its own detached thread, never joined.
 */
#include "platform/linux/thread_task_runner.h"

#include <thread>

namespace kinetta {

void ThreadTaskRunner::spawn(std::function<void()> task) { std::thread(std::move(task)).detach(); }

}  // namespace kinetta
