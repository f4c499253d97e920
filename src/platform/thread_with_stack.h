#pragma once

#include <cstddef>
#include <functional>

#include "platform/result.h"

namespace kinetta {

// Runs `work` on a new thread with the given stack size and waits for it.
// Fails with the system's text when the thread cannot be started.
Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace kinetta
