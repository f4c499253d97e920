#include <future>

#include "main/reminder_harness.h"

namespace kinetta::testing {
namespace {

TEST(ReleaseDueReminder, MovesAReminderToDueOnlyWhenItsTimeHasCome) {
    ReminderHarness h;
    auto& state = h.scheduler.state;
    EXPECT_EQ(release_due_reminder(state, h.clock, h.events), std::nullopt);

    schedule(due_at(1'000'500.0))(h);
    EXPECT_EQ(release_due_reminder(state, h.clock, h.events), 1'000'500u);
    EXPECT_TRUE(state.pending);
    EXPECT_TRUE(h.events.emitted().empty());

    // The second clock reading sets the deadline.
    h.clock.script({1'000'500, 1'000'502});
    EXPECT_EQ(release_due_reminder(state, h.clock, h.events), std::nullopt);
    EXPECT_FALSE(state.pending);
    ASSERT_TRUE(state.due);
    EXPECT_EQ(state.due->confirmation, "token-1");
    EXPECT_EQ(state.confirm_deadline_ms, 1'060'502u);
    ASSERT_EQ(h.events.emitted().size(), 1u);
    EXPECT_EQ(h.events.emitted()[0].payload, nlohmann::json("token-1"));
}

// The real thread loop over the fake clock: it only moves when woken.
TEST(SchedulerThread, WakesOnEveryScheduleAndReEvaluatesAfterAnyWakeUp) {
    // The thread never ends, so what it uses must outlive the test.
    auto* h = new ReminderHarness();
    auto scheduler = std::shared_ptr<Scheduler>(&h->scheduler, [](Scheduler*) {});
    std::promise<void> emitted;
    h->events.set_on_emit([&emitted] { emitted.set_value(); });
    ASSERT_TRUE(start_scheduler_thread(scheduler, h->clock, h->events).ok());

    const auto wait_for_event = [&] {
        ASSERT_EQ(emitted.get_future().wait_for(std::chrono::seconds(30)),
                  std::future_status::ready);
    };

    schedule(due_at(1'000'000.0 + 60'000))(*h);
    // A wake-up before the due time (spurious, or the time-out) changes nothing:
    // the thread looks again and goes back to waiting.
    int looks = 0;
    {
        // Under the mutex the thread waits (or has not looked yet), so it looks
        // once more after this whichever it was.
        std::lock_guard<std::mutex> lock(h->scheduler.mutex);
        looks = h->clock.waits();
        h->scheduler.wake.notify_one();
    }
    h->clock.wait_until_waits_exceed(looks);
    expect_events({})(*h);
    expect_state("token-1", std::nullopt)(*h);

    {
        // Under the mutex, so the wake-up cannot fall between its look and its wait.
        std::lock_guard<std::mutex> lock(h->scheduler.mutex);
        h->clock.set(1'000'000 + 60'000);
        h->scheduler.wake.notify_one();
    }
    wait_for_event();
    expect_events({"token-1"})(*h);
    expect_state(std::nullopt, "token-1")(*h);

    emitted = std::promise<void>();
    schedule(due_at(5.0, "already due"))(*h);
    wait_for_event();
    expect_events({"token-1", "already due"})(*h);
    h->events.set_on_emit(nullptr);
}

}  // namespace
}  // namespace kinetta::testing
