/*
 * Runs `work` on a new POSIX thread with the requested stack size and waits for it to finish.
 */
#include <pthread.h>

#include "platform/linux/os_error.h"
#include "platform/thread_with_stack.h"

namespace kinetta {

Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    if (error == 0) {
        // The thread reads `work` through its address, which stays valid because the join below
        // returns only after the work has run.
        error = pthread_create(
            &thread, &attributes,
            [](void* data) -> void* {
                (*static_cast<const std::function<void()>*>(data))();
                return nullptr;
            },
            const_cast<std::function<void()>*>(&work));
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) return os_error(error);
    pthread_join(thread, nullptr);
    return ok_status();
}

}  // namespace kinetta
