// The task pool: however many tasks arrive, a few threads run them all.
#include "platform/linux/thread_pool_task_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/thread_budget.h"

namespace kinetta {
namespace {

// Tasks that wait at a gate until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
    int done = 0;

    std::function<void()> task() {
        return [this] {
            std::unique_lock lock(mutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            ++done;
            changed.notify_all();
        };
    }

    // A safety net against a fault that would hang the test, not a timing.
    bool wait_until(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), condition);
    }
};

TEST(ThreadPoolTaskRunner, ManyWaitingTasksShareAFewThreadsAndAllRun) {
    constexpr int tasks = 40;
    Gate gate;
    const std::size_t threads_before = testing::running_threads();
    {
        ThreadPoolTaskRunner pool(4);
        for (int i = 0; i < tasks; ++i) EXPECT_TRUE(pool.spawn(gate.task()).ok());
        EXPECT_TRUE(gate.wait_until([&] { return gate.waiting >= 4; }));
        EXPECT_EQ(testing::running_threads(), threads_before + 4);
        {
            std::lock_guard lock(gate.mutex);
            gate.open = true;
        }
        gate.changed.notify_all();
        EXPECT_TRUE(gate.wait_until([&] { return gate.done == tasks; }));
    }
    EXPECT_EQ(testing::running_threads(), threads_before);
}

}  // namespace
}  // namespace kinetta
