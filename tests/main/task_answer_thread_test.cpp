// How task commands answer: the answer channel of a task command may hold the
// web view's objects, which must be released on the main thread, also when
// the main loop answers before the worker has finished with its task; and a
// command that gets no thread to run on says so.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "main/dispatcher.h"
#include "main/reminder_harness.h"
#include "platform/linux/thread_pool_task_runner.h"
#include "platform/thread_budget.h"
#include "support/posted_work_loop.h"
#include "support/unused_commands.h"

namespace kinetta {
namespace {

using Json = nlohmann::json;

constexpr const char* kOrigin = "kinetta://localhost";

class AnsweringCommands final : public testing::UnusedCommands {
  public:
    Result<Json> google_sign_in() override { return Json("id-token"); }
    Result<Json> prepare_reminder_voice(const std::string&) override { return Json("voice.wav"); }
};

// Records where the last reference to it went, like a reference-counted
// object of the web view.
class ReleaseWitness {
  public:
    ~ReleaseWitness() {
        std::lock_guard lock(*mutex_);
        *released_on_ = std::this_thread::get_id();
        changed_->notify_all();
    }
    ReleaseWitness(std::mutex& mutex, std::condition_variable& changed,
                   std::optional<std::thread::id>& released_on)
        : mutex_(&mutex), changed_(&changed), released_on_(&released_on) {}

  private:
    std::mutex* mutex_;
    std::condition_variable* changed_;
    std::optional<std::thread::id>* released_on_;
};

// The test thread is the main thread. post() hands the work over and returns
// only once the main thread has run it and dropped it, so the main loop is
// always done with an answer before the worker is done with its task.
class HandOverMainLoop final : public MainLoop {
  public:
    void post(std::function<void()> work) override {
        std::unique_lock lock(mutex);
        const std::uint64_t ticket = ++posted_;
        queue_.push_back(std::move(work));
        changed.notify_all();
        changed.wait(lock, [&] { return ran_ >= ticket; });
    }

    // Runs posted work until done() holds; gives up after a generous limit so
    // that a fault fails the test instead of hanging it.
    bool run_until(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (queue_.empty()) {
                if (changed.wait_until(lock, give_up) == std::cv_status::timeout) return false;
                continue;
            }
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            ++ran_;
            changed.notify_all();
        }
        return true;
    }

    std::mutex mutex;
    std::condition_variable changed;

  private:
    std::deque<std::function<void()>> queue_;
    std::uint64_t posted_ = 0;
    std::uint64_t ran_ = 0;
};

TEST(TaskCommandAnswers, AreReleasedOnTheMainThreadEvenWhenTheMainLoopAnswersFirst) {
    for (const std::string command : {"prepare_reminder_voice", "google_sign_in"}) {
        SCOPED_TRACE(command);
        AnsweringCommands commands;
        HandOverMainLoop main_loop;
        ThreadPoolTaskRunner tasks;
        Dispatcher dispatcher(commands, tasks, main_loop, InvokeKey::from_bytes({4, 5, 6}));
        const WebViewId view = dispatcher.add_web_view(kOrigin, [](const std::string&) {});

        std::optional<std::thread::id> released_on;
        std::optional<CommandAnswer> answered;
        {
            auto witness =
                std::make_shared<ReleaseWitness>(main_loop.mutex, main_loop.changed, released_on);
            CommandRequest request;
            request.command = command;
            request.payload = Json{{"text", "Time to move"}};
            request.invoke_key = dispatcher.invoke_key().text();
            request.origin = kOrigin;
            request.web_view = view;
            dispatcher.dispatch(std::move(request), [witness, &answered](CommandAnswer answer) {
                answered = std::move(answer);
            });
        }

        ASSERT_TRUE(main_loop.run_until([&] { return released_on.has_value(); }))
            << "the answer channel was never released";
        EXPECT_TRUE(answered.has_value());
        EXPECT_EQ(*released_on, std::this_thread::get_id())
            << "the answer channel was released on the worker thread";
    }
}

// The real confirmation over the harness's reminder state.
class ConfirmingCommands final : public testing::UnusedCommands {
  public:
    explicit ConfirmingCommands(testing::ReminderHarness& harness) : harness_(harness) {}
    Result<Json> confirm_reminder(const std::string& confirmation, bool allow) override {
        auto answer =
            kinetta::confirm_reminder(harness_.scheduler, harness_.services, confirmation, allow);
        if (!answer) return make_error(answer.error());
        return Json(answer.value());
    }

  private:
    testing::ReminderHarness& harness_;
};

// Runs in a child process that may start no further thread: the confirmation
// cannot run, and its answer names the thread rather than the reminder state,
// which is untouched: with threads again, the same confirmation delivers.
// Exits 0 when so, 1 otherwise, 2 when the test could not be set up.
[[noreturn]] void confirm_without_then_with_threads() {
    testing::ReminderHarness harness;
    const bool due =
        schedule_reminder(harness.scheduler, harness.services, 1'000'000.0, "Time to move",
                          "Ten squats.", false, std::nullopt, std::string("token-1"))
            .ok() &&
        !release_due_reminder(harness.scheduler.state, harness.clock, harness.events);
    if (!due) ::_exit(2);
    ConfirmingCommands commands(harness);
    testing::PostedWorkLoop main_loop;
    ThreadPoolTaskRunner tasks;
    Dispatcher dispatcher(commands, tasks, main_loop, InvokeKey::from_bytes({7, 8}));
    const WebViewId view = dispatcher.add_web_view(kOrigin, [](const std::string&) {});
    const auto confirm = [&] {
        CommandRequest request;
        request.command = "confirm_reminder";
        request.payload = Json{{"confirmation", "token-1"}, {"allow", true}};
        request.invoke_key = dispatcher.invoke_key().text();
        request.origin = kOrigin;
        request.web_view = view;
        std::optional<CommandAnswer> answer;
        dispatcher.dispatch(std::move(request), [&](CommandAnswer a) { answer = std::move(a); });
        main_loop.run_until([&] { return answer.has_value(); });
        return *answer;
    };

    if (!testing::allow_only_further_threads(0)) ::_exit(2);
    const CommandAnswer short_of_threads = confirm();
    if (!testing::allow_threads_again()) ::_exit(2);
    const CommandAnswer again = confirm();
    std::cerr << "without a thread: " << short_of_threads.value.dump()
              << ", with threads again: " << again.value.dump() << std::endl;
    const bool names_the_thread =
        !short_of_threads.ok && short_of_threads.value.is_string() &&
        short_of_threads.value.get<std::string>().starts_with("failed to spawn thread: ");
    ::_exit(names_the_thread && again == CommandAnswer::success(true) ? 0 : 1);
}

TEST(TaskCommandAnswersDeathTest, AConfirmationWithNoThreadNamesTheThreadAndLeavesTheReminderDue) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(confirm_without_then_with_threads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kinetta
