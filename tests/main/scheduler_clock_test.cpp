// The real wall clock behind the reminder thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>

#include "platform/linux/system_clock.h"
#include "support/watched_thread.h"

namespace kinetta {
namespace {

// Reads the standard wall clock directly, truncated to whole milliseconds, so the tests can
// bracket what create_system_clock reports.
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
    // Both bounds allow equality, so a reading within the same millisecond as either bracket
    // passes.
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

TEST(SystemClock, AWaitForAWallClockMomentAlreadyPastReturnsWithoutAWakeUp) {
    auto clock = create_system_clock();
    std::mutex mutex;
    std::condition_variable wake;
    auto waited = std::async(std::launch::async, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The deadline is a second before now and no notify is ever sent. The wait must return by
        // itself with the lock still owned.
        clock->wait(wake, lock, clock->current_time_ms() - 1000);
        return lock.owns_lock();
    });
    // Thirty seconds only bounds a hang and does not time the call.
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(waited.get());
}

// Past the year 2262 a wall-clock moment no longer fits the standard clock's
// nanoseconds; however far ahead the clock or the deadline, the thread
// sleeps until woken rather than returning at once to look again.
TEST(SystemClock, AWaitForAMomentFarAheadSleepsUntilWoken) {
    // The last two cases put the deadline at the largest uint64 value, and the last also puts the
    // clock 60,000 ms short of it.
    constexpr std::uint64_t year_2300_ms = 10'413'792'000'000;
    const struct {
        const char* what;
        std::uint64_t now_ms;
        std::uint64_t deadline_ms;
    } cases[] = {
        {"the clock past 2262", year_2300_ms, year_2300_ms + 60'000},
        {"a deadline past 2262", system_now_ms(), year_2300_ms},
        {"the furthest deadline", system_now_ms(), std::numeric_limits<std::uint64_t>::max()},
        {"the furthest clock", std::numeric_limits<std::uint64_t>::max() - 60'000,
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda replaces the wall-clock reading with the case's now_ms.
        auto clock = create_system_clock([&] { return c.now_ms; });
        std::mutex mutex;
        std::condition_variable wake;
        bool woken = false;
        testing::WatchedThread waiting([&] {
            std::unique_lock<std::mutex> lock(mutex);
            clock->wait(wake, lock, c.deadline_ms);
            woken = lock.owns_lock();
        });
        // blocks_on must see the thread asleep on wake before any notify, so a wait that returned
        // at once fails here.
        EXPECT_TRUE(waiting.blocks_on(wake));
        {
            // The notify is sent under the mutex the waiter released when it went to sleep.
            std::lock_guard<std::mutex> lock(mutex);
            wake.notify_all();
        }
        waiting.join();
        EXPECT_TRUE(woken);
    }
}

}  // namespace
}  // namespace kinetta
