#pragma once
// Wall-clock time for reminders. Waits end at an absolute wall-clock moment, so
// a machine that sleeps past a due time wakes up on time rather than late by
// the length of its sleep.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kinetta {

class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01 00:00 UTC; 0 for any earlier time.
    virtual std::uint64_t current_time_ms() = 0;

    // Releases lock and blocks until wake is notified (or wakes spuriously), or
    // until the wall clock reaches deadline_ms; no deadline means no limit.
    // lock is held again when this returns.
    virtual void wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                      std::optional<std::uint64_t> deadline_ms) = 0;
};

}  // namespace kinetta
