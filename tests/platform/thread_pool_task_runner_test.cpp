// The task pool: however many tasks arrive, a few threads run them all.
#include "platform/linux/thread_pool_task_runner.h"

#include <gtest/gtest.h>

#include "platform/task_gate.h"
#include "platform/thread_budget.h"

namespace kinetta {
namespace {

// Forty gated tasks go to a pool of four. Exactly four new threads exist while the first four
// tasks wait at the gate, and none remain once the pool is destroyed.
TEST(ThreadPoolTaskRunner, ManyWaitingTasksShareAFewThreadsAndAllRun) {
    constexpr int tasks = 40;
    testing::TaskGate gate;
    const std::size_t threads_before = testing::running_threads();
    {
        ThreadPoolTaskRunner pool(4);
        for (int i = 0; i < tasks; ++i) EXPECT_TRUE(pool.spawn(gate.task()).ok());
        // Waiting reaches four only once four threads each hold a task.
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
