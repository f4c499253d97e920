#include "platform/linux/system_clock.h"

#include <time.h>

#include <chrono>

namespace kinetta {
namespace {

class SystemClock final : public Clock {
  public:
    std::uint64_t current_time_ms() override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec < 0) return 0;
        return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
               static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
    }

    void wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::optional<std::uint64_t> deadline_ms) override {
        if (!deadline_ms) {
            wake.wait(lock);
            return;
        }
        // A system_clock deadline is an absolute CLOCK_REALTIME wait: it
        // counts time spent suspended and follows changes of the clock.
        const std::chrono::system_clock::time_point deadline{
            std::chrono::milliseconds(static_cast<std::int64_t>(*deadline_ms))};
        wake.wait_until(lock, deadline);
    }
};

}  // namespace

std::unique_ptr<Clock> create_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace kinetta
