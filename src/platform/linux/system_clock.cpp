#include "platform/linux/system_clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace kinetta {
namespace {

// The latest moment a system_clock time point can name (in the year 2262):
// its nanoseconds would overflow past it.
constexpr std::uint64_t latest_nameable_ms =
    static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::duration::max())
                                   .count());
// Waits for moments past it are cut into pieces of at most this long.
constexpr std::uint64_t longest_relative_wait_ms = 60'000;

std::uint64_t read_real_time_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec < 0) return 0;
    constexpr auto most_seconds = std::numeric_limits<std::uint64_t>::max() / 1000 - 1;
    const auto seconds = std::min(static_cast<std::uint64_t>(now.tv_sec), most_seconds);
    return seconds * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

class SystemClock final : public Clock {
  public:
    explicit SystemClock(std::function<std::uint64_t()> read_ms) : read_ms_(std::move(read_ms)) {}

    std::uint64_t current_time_ms() override { return read_ms_(); }

    void wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::optional<std::uint64_t> deadline_ms) override {
        if (!deadline_ms) {
            wake.wait(lock);
            return;
        }
        if (*deadline_ms <= latest_nameable_ms) {
            // A system_clock deadline is an absolute CLOCK_REALTIME wait: it
            // counts time spent suspended and follows changes of the clock.
            const std::chrono::system_clock::time_point deadline{
                std::chrono::milliseconds(static_cast<std::int64_t>(*deadline_ms))};
            wake.wait_until(lock, deadline);
            return;
        }
        // A later moment cannot be named: wait for the time left, or a minute
        // at most so that a change of the clock is seen, then look again.
        const auto now = current_time_ms();
        if (*deadline_ms <= now) return;
        wake.wait_for(lock, std::chrono::milliseconds(
                                std::min(*deadline_ms - now, longest_relative_wait_ms)));
    }

  private:
    std::function<std::uint64_t()> read_ms_;
};

}  // namespace

std::unique_ptr<Clock> create_system_clock() { return create_system_clock(read_real_time_ms); }

std::unique_ptr<Clock> create_system_clock(std::function<std::uint64_t()> read_ms) {
    return std::make_unique<SystemClock>(std::move(read_ms));
}

}  // namespace kinetta
