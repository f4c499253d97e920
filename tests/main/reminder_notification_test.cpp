// The real libnotify notifier against a real notification daemon on a private
// session bus (ctest runs these under with_notification_daemon.sh), watched on
// the bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "main/command_handler.h"
#include "main/notification_monitor.h"
#include "main/reminder_harness.h"
#include "platform/linux/glib_main_loop.h"
#include "platform/linux/libnotify_notifier.h"
#include "platform/linux/thread_pool_task_runner.h"
#include "support/unused_commands.h"

namespace kinetta::testing {
namespace {

// One monitor and one notifier serve the whole suite, held as raw pointers created in
// SetUpTestSuite and deleted in TearDownTestSuite.
class ReminderNotification : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        monitor_ = new NotificationMonitor();
        notifier_ =
            create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png", "nz.tarnwick.kinettaapp")
                .release();
    }

    static void TearDownTestSuite() {
        delete notifier_;
        delete monitor_;
        notifier_ = nullptr;
        monitor_ = nullptr;
    }

    void SetUp() override {
        // Fails each test with instructions when the monitor was not accepted, as when run without
        // the private bus and daemon.
        ASSERT_TRUE(monitor_->monitoring())
            << "needs a session bus with a notification daemon: run it through "
               "tests/main/with_notification_daemon.sh";
    }

    // Asks for the next notification before sending, so the copied Notify cannot slip past; on a
    // 30 s timeout it answers an empty notification, which makes the caller's field checks fail as
    // well.
    ReceivedNotification show(const Notification& notification) {
        auto arrived = monitor_->next();
        EXPECT_TRUE(notifier_->show(notification).ok());
        if (arrived.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the notification never arrived";
            return {};
        }
        return arrived.get();
    }

    static inline NotificationMonitor* monitor_ = nullptr;
    static inline Notifier* notifier_ = nullptr;
};

TEST_F(ReminderNotification, ArrivesWithTitleEscapedBodyAndTheDefaultSound) {
    const auto received =
        show({"Hip <circles>", "Ten each way & breathe <slowly>.", "Default", false});
    EXPECT_EQ(received.app_name, "Kinetta");
    EXPECT_EQ(received.summary, "Hip <circles>");
    // Only the body is escaped as markup: & becomes &amp; and < and > become &lt; and &gt;, while
    // the summary arrives unchanged.
    EXPECT_EQ(received.body, "Ten each way &amp; breathe &lt;slowly&gt;.");
    EXPECT_EQ(received.hints.count("sound-name"), 1u);
    // The quotes come from the printed hint value; Default is sent as the sound name
    // message-new-instant.
    EXPECT_EQ(received.hints.at("sound-name"), "'message-new-instant'");
    EXPECT_EQ(received.hints.count("suppress-sound"), 0u);
}

TEST_F(ReminderNotification, NamesTheApplicationsDesktopEntryAndIcon) {
    for (const auto& sound :
         {std::optional<std::string>("Default"), std::optional<std::string>()}) {
        // Covers both a sound and a silent notification; icon and desktop-entry arrive the same
        // either way.
        const auto received = show({"Squats", "Ten.", sound, !sound.has_value()});
        EXPECT_EQ(received.icon, "/run/kinetta-icon.png");
        ASSERT_EQ(received.hints.count("desktop-entry"), 1u);
        EXPECT_EQ(received.hints.at("desktop-entry"), "'nz.tarnwick.kinettaapp'");
    }
}

// D-Bus carries no U+0000: the rest of the text must still arrive.
TEST_F(ReminderNotification, ANulDoesNotCutTheTitleOrTheBody) {
    const auto received =
        show({std::string("Hip\0circles", 11), std::string("Ten\0each", 8), "Default", false});
    EXPECT_EQ(received.summary, "Hip\uFFFDcircles");
    EXPECT_EQ(received.body, "Ten\uFFFDeach");
}

TEST_F(ReminderNotification, ASilentNotificationAsksTheServiceForNoSound) {
    const auto received = show({"Squats", "Ten.", std::nullopt, true});
    ASSERT_EQ(received.hints.count("suppress-sound"), 1u);
    EXPECT_EQ(received.hints.at("suppress-sound"), "true");
    EXPECT_EQ(received.hints.count("sound-name"), 0u);
}

// Each entry under /proc/self/task is one thread of this process.
std::size_t thread_count() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// The process that owns the notification service's name on the bus.
pid_t notification_service_pid() {
    // The shared session connection, not the monitor's, since a monitor connection may not make
    // calls; any failure answers 0.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return 0;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.Notifications"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// The daemon stays on the bus but answers nothing, as when it hangs.
class StalledNotificationService : public ReminderNotification {
  protected:
    void SetUp() override {
        ReminderNotification::SetUp();
        daemon_ = notification_service_pid();
        ASSERT_GT(daemon_, 0) << "no process owns the notification service";
    }
    void TearDown() override {
        // Sends SIGCONT even after a failed test, so a stopped daemon is never left for the tests
        // after it.
        if (daemon_ > 0) kill(daemon_, SIGCONT);
    }
    // SIGSTOP keeps the daemon alive and owning its name but answering nothing.
    void stall() { ASSERT_EQ(kill(daemon_, SIGSTOP), 0); }
    void resume() { ASSERT_EQ(kill(daemon_, SIGCONT), 0); }

    // Once the service answers again, a new notification gets through (the
    // hand-over left waiting ends first) and arrives: whatever the notifier
    // was still doing for earlier ones has reached the bus by then.
    void show_once_the_service_answers(Notifier& notifier, const std::string& title) {
        auto arrived = monitor_->next();
        bool taken = false;
        // Up to 50 tries, because shows made right after resuming may still fail while an earlier
        // hand-over waits out its limit.
        for (int attempt = 0; attempt < 50 && !taken; ++attempt) {
            taken = notifier.show({title, "Shown.", std::nullopt, true}).ok();
        }
        EXPECT_TRUE(taken);
        ASSERT_EQ(arrived.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(arrived.get().summary, title);
    }

    pid_t daemon_ = 0;
};

TEST_F(StalledNotificationService, CostsNoThreadPerNotificationAndAnswersThatItIsSilent) {
    // Short, so that many hand-overs can wait it out in this test.
    auto notifier =
        create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png", "nz.tarnwick.kinettaapp",
                                  std::chrono::milliseconds(200));
    ASSERT_TRUE(notifier->show({"Before", "Taken.", std::nullopt, true}).ok());
    // Measured after one successful show, so any threads the notifier starts on first use are
    // already counted.
    const std::size_t threads_before = thread_count();

    stall();
    std::size_t most_threads = threads_before;
    for (int reminder = 0; reminder < 30; ++reminder) {
        const Status shown = notifier->show({"Squats", "Ten.", std::nullopt, true});
        ASSERT_FALSE(shown.ok()) << "reminder " << reminder;
        EXPECT_EQ(shown.error(), kNotificationServiceSilentText);
        most_threads = std::max(most_threads, thread_count());
    }
    // Thirty silent notifications may add at most one thread in all, not one each.
    EXPECT_LE(most_threads, threads_before + 1);

    // Once the service answers again, so does the notifier.
    resume();
    show_once_the_service_answers(*notifier, "After");
}

// Told that the notification failed, the user must not get it when the
// service wakes: it never reaches the service.
TEST_F(StalledNotificationService, ANotificationAnsweredAsSilentDoesNotShowWhenTheServiceWakes) {
    auto notifier =
        create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png", "nz.tarnwick.kinettaapp",
                                  std::chrono::milliseconds(200));
    ASSERT_TRUE(notifier->show({"Before", "Taken.", std::nullopt, true}).ok());

    stall();
    const Status shown = notifier->show({"Given up", "Ten.", std::nullopt, true});
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error(), kNotificationServiceSilentText);

    resume();
    show_once_the_service_answers(*notifier, "After");
    // Summaries holds every Notify the monitor has seen, so a count of zero means the given-up
    // notification never reached the service.
    const auto sent = monitor_->summaries();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Given up"), 0);
}

// The confirmation as the program runs it: the page's command goes to a task
// and is answered on the main loop, which goes on turning meanwhile.
TEST_F(StalledNotificationService, TheMainLoopTurnsWhileAConfirmationWaitsForTheService) {
    ReminderHarness h;
    auto notifier =
        create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png", "nz.tarnwick.kinettaapp",
                                  std::chrono::milliseconds(300));
    // The harness's own services use the fake notifier; these use the real notifier with a 300 ms
    // limit and share the harness clock and voice.
    const ReminderServices services{h.clock, h.voice, *notifier};
    ScheduleCall call = due_at(1'000'000);
    call.title = "Stalled";
    schedule(call)(h);
    // The reminder is due at the clock's start, so this look releases it and emits its one event.
    look()(h);
    ASSERT_EQ(h.events.emitted().size(), 1u);

    // A command set whose only working command is confirm_reminder: it forwards to the scheduler
    // function, wraps the bool in JSON and passes an error text through.
    struct Confirming final : UnusedCommands {
        Scheduler& scheduler;
        const ReminderServices& services;
        Confirming(Scheduler& s, const ReminderServices& r) : scheduler(s), services(r) {}
        Result<nlohmann::json> confirm_reminder(const std::string& token, bool allow) override {
            auto confirmed = kinetta::confirm_reminder(scheduler, services, token, allow);
            if (!confirmed) return make_error(confirmed.error());
            return nlohmann::json(confirmed.value());
        }
    } commands(h.scheduler, services);
    ThreadPoolTaskRunner tasks;
    GlibMainLoop main_loop;
    PendingAnswers pending;

    stall();
    std::optional<CommandAnswer> answer;
    CommandRequest request;
    request.command = "confirm_reminder";
    request.payload = nlohmann::json{{"confirmation", "token-1"}, {"allow", true}};
    // handle_commands hands the work to the task runner and the answer to the main loop, so no
    // answer may exist yet when it returns.
    ASSERT_TRUE(handle_commands(request, [&](CommandAnswer given) { answer = std::move(given); },
                                {commands, tasks, main_loop, pending}));
    EXPECT_FALSE(answer.has_value()) << "answered before the main loop turned";

    int turns_while_waiting = 0;
    // Counts main loop turns every 10 ms while the confirmation waits on the stalled service,
    // showing the loop is not blocked.
    const guint ticker = g_timeout_add(
        10,
        [](gpointer turns) {
            ++*static_cast<int*>(turns);
            return gboolean(G_SOURCE_CONTINUE);
        },
        &turns_while_waiting);
    // At most 3000 blocking iterations, stopping as soon as the answer is delivered on the loop.
    for (int turn = 0; turn < 3000 && !answer; ++turn) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(ticker);
    ASSERT_TRUE(answer.has_value()) << "never answered";
    EXPECT_GT(turns_while_waiting, 0);
    // The confirmation fails with the notifier's silent text, unchanged by the command layer.
    EXPECT_EQ(*answer, CommandAnswer::failure(std::string(kNotificationServiceSilentText)));

    resume();
    show_once_the_service_answers(*notifier, "After");
    const auto sent = monitor_->summaries();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Stalled"), 0);
}

}  // namespace
}  // namespace kinetta::testing
