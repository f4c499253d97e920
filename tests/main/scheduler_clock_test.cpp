// The real wall clock behind the reminder thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/linux/system_clock.h"

namespace kinetta {
namespace {

std::uint64_t system_now_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

TEST(SystemClock, ReadsEpochMilliseconds) {
    auto clock = create_system_clock();
    const auto before = system_now_ms();
    const auto reading = clock->current_time_ms();
    const auto after = system_now_ms();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

TEST(SystemClock, AWaitForAWallClockMomentAlreadyPastReturnsWithoutAWakeUp) {
    auto clock = create_system_clock();
    std::mutex mutex;
    std::condition_variable wake;
    auto waited = std::async(std::launch::async, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        clock->wait(wake, lock, clock->current_time_ms() - 1000);
        return lock.owns_lock();
    });
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(waited.get());
}

}  // namespace
}  // namespace kinetta
