#pragma once
// The reminder thread: sleeps until the pending reminder's due time (or until
// the page changes it), then moves it to due and tells the page once.

#include <cstdint>
#include <memory>
#include <optional>

#include "main/host_events.h"
#include "main/scheduler.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace kinetta {

inline constexpr const char* reminder_due_event = "knt-reminder-due";

// One look at the state, with its mutex held: a pending reminder whose time
// has come becomes due and its event is emitted. Answers the wall-clock time
// at which to look again, or none to wait until woken.
std::optional<std::uint64_t> release_due_reminder(SchedulerState& state, Clock& clock,
                                                  HostEvents& events);

// Never returns. Holds the mutex except while waiting.
[[noreturn]] void scheduler_thread(Scheduler& scheduler, Clock& clock, HostEvents& events);

// Starts scheduler_thread detached on a thread of its own. clock and events
// are used for the rest of the process's life and must never be destroyed.
Status start_scheduler_thread(std::shared_ptr<Scheduler> scheduler, Clock& clock,
                              HostEvents& events);

}  // namespace kinetta
