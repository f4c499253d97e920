#pragma once
// A wall clock the test sets. Its wait returns at once when the deadline has
// already come; otherwise it blocks until notified, so time only moves when
// the test moves it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>

#include "platform/clock.h"

namespace kinetta::testing {

class FakeClock final : public Clock {
  public:
    explicit FakeClock(std::uint64_t now_ms = 0) : now_ms_(now_ms) {}

    std::uint64_t current_time_ms() override {
        std::lock_guard<std::mutex> lock(readings_mutex_);
        if (scripted_.empty()) return now_ms_;
        const auto reading = scripted_.front();
        scripted_.pop_front();
        return reading;
    }
    void set(std::uint64_t now_ms) { now_ms_ = now_ms; }
    // Readings answered, in order, before the clock falls back to its time.
    void script(std::initializer_list<std::uint64_t> readings) {
        std::lock_guard<std::mutex> lock(readings_mutex_);
        scripted_.assign(readings);
    }

    void wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::optional<std::uint64_t> deadline_ms) override {
        {
            std::lock_guard<std::mutex> counting(waits_mutex_);
            ++waits_;
        }
        waits_changed_.notify_all();
        if (deadline_ms && *deadline_ms <= now_ms_) return;
        wake.wait(lock);
    }

    // How often wait was entered: a waiting thread has finished its look.
    int waits() {
        std::lock_guard<std::mutex> counting(waits_mutex_);
        return waits_;
    }

    void wait_until_waits_exceed(int count) {
        std::unique_lock<std::mutex> counting(waits_mutex_);
        waits_changed_.wait(counting, [&] { return waits_ > count; });
    }

  private:
    std::atomic<std::uint64_t> now_ms_;
    std::mutex readings_mutex_;
    std::deque<std::uint64_t> scripted_;
    std::mutex waits_mutex_;
    std::condition_variable waits_changed_;
    int waits_ = 0;
};

}  // namespace kinetta::testing
