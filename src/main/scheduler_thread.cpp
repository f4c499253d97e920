/*
 * Runs the reminder thread. It holds the state mutex and calls release_due_reminder, then waits on
 * wake until the returned due time or a notify from schedule_reminder, and loops forever. The
 * detached thread keeps its own shared_ptr to the Scheduler, so the state stays alive for the
 * thread.
 */
#include "main/scheduler_thread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kinetta {

std::optional<std::uint64_t> release_due_reminder(SchedulerState& state, Clock& clock,
                                                  HostEvents& events) {
    if (!state.pending) return std::nullopt;
    // A due time still in the future becomes the wake deadline, and the reminder stays pending.
    if (state.pending->due_ms > clock.current_time_ms()) return state.pending->due_ms;

    Reminder reminder = std::move(*state.pending);
    state.pending.reset();
    const auto now = clock.current_time_ms();
    // With now at 1,000,000 the deadline is 1,060,000; confirm_reminder refuses any later
    // confirmation.
    state.confirm_deadline_ms = now + confirm_window_ms;
    const nlohmann::json token = reminder.confirmation;
    state.due = std::move(reminder);
    // Only queues delivery on the main loop, so holding the mutex here is brief.
    events.emit(reminder_due_event, token);
    return std::nullopt;
}

void scheduler_thread(Scheduler& scheduler, Clock& clock, HostEvents& events) {
    std::unique_lock<std::mutex> lock;
    try {
        lock = std::unique_lock<std::mutex>(scheduler.mutex);
    } catch (const std::system_error&) {
        std::fputs("reminder lock\n", stderr);
        // The thread cannot work without the lock, so the whole process exits at once.
        std::_Exit(EXIT_FAILURE);
    }
    for (;;) {
        const auto look_again_at = release_due_reminder(scheduler.state, clock, events);
        clock.wait(scheduler.wake, lock, look_again_at);
    }
}

Status start_scheduler_thread(std::shared_ptr<Scheduler> scheduler, Clock& clock,
                              HostEvents& events) {
    try {
        std::thread([scheduler, &clock, &events] {
            scheduler_thread(*scheduler, clock, events);
        }).detach();
    } catch (const std::system_error& error) {
        // A thread that cannot be created is reported with the system's message.
        return make_error(error.what());
    }
    return ok_status();
}

}  // namespace kinetta
