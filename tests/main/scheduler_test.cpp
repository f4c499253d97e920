/*
 * Drives the reminder scheduler through ReminderHarness with its fake clock, notifier, player,
 * voice engine and voice locks. Helpers such as schedule, look, confirm, at and the expect_ checks
 * each return a step that runs against a harness, and run_sequences plays whole lists of such
 * steps. A scheduled reminder is pending until a look at or past its due time makes it due. A due
 * reminder is then confirmed within a window or dropped. The tests check the order in which
 * arguments are checked, what a refusal keeps, which voice file stays protected, and what the
 * notification and voice get. They also check that a stalled notifier or sound start leaves the
 * scheduler mutex free.
 */
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>

#include "main/reminder_harness.h"
#include "support/held_audio_player.h"
#include "support/watched_thread.h"

namespace kinetta::testing {
namespace {

// now is the fake clock's reading in every case. latest is the furthest due time accepted at that
// reading, so latest + 1 is refused.
constexpr std::uint64_t now = 1'000'000;
constexpr double latest = now + 64'800'000.0;

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The default due time is five seconds after now and the token is "token-2". A valid call
// therefore replaces the "token-1" reminder that each case starts with.
ScheduleCall with_title(std::string title, std::optional<double> due = now + 5000.0) {
    ScheduleCall call;
    call.due_ms = due;
    call.title = std::move(title);
    call.confirmation = "token-2";
    return call;
}

ScheduleCall with_body(std::string body) {
    auto call = with_title("Time to move");
    call.body = std::move(body);
    return call;
}

// due_at's second argument is the token. Passing "" and then overwriting it lets the token be
// absent, empty or of any length.
ScheduleCall with_token(std::optional<std::string> token) {
    auto call = due_at(now + 5000.0, "");
    call.confirmation = std::move(token);
    return call;
}

// The sound flag decides whether the voice name is checked at all: without sound, even a path-like
// name is accepted.
ScheduleCall with_voice(std::string name, bool sound) {
    auto call = due_at(now + 5000.0, "token-2");
    call.voice_file = std::move(name);
    call.sound = sound;
    return call;
}

// Indexes the first 64 characters with no bounds check, so the name passed in must be at least
// that long.
std::string upper_case_digits(std::string name) {
    for (std::size_t i = 0; i < 64; ++i) name[i] = static_cast<char>(std::toupper(name[i]));
    return name;
}

// A call with no due time cancels, and it needs no token. Its title is still checked for length,
// as the argument cases show.
ScheduleCall cancel(std::string title = "Time to move") {
    ScheduleCall call;
    call.title = std::move(title);
    call.confirmation.reset();
    return call;
}

// Every case starts with "token-1" pending and says what is pending afterwards.
struct ArgumentCase {
    const char* name;
    ScheduleCall call;
    // An empty expected_error means the call must succeed. pending_after is the token that must be
    // pending afterwards, with nothing due.
    std::string expected_error;
    std::optional<std::string> pending_after;
};

// The cases fix the order of the checks: length first, then time, then token, then audio. The
// title counts characters and not bytes, since 160 four-byte characters pass, while the token
// counts bytes. -0.0 and the smallest denormal are accepted; NaN, infinity and negatives are
// refused.
TEST(ScheduleReminder, ChecksItsArgumentsInOrderAndKeepsStateOnRefusal) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ArgumentCase> cases = {
        {"title of 160 characters", with_title(repeat("t", 160)), "", "token-2"},
        {"title of 160 four-byte characters", with_title(repeat("\U0001F3C3", 160)), "", "token-2"},
        {"title of 161 characters", with_title(repeat("t", 161)), "Reminder is too long",
         "token-1"},
        {"body of 400 characters", with_body(repeat("b", 400)), "", "token-2"},
        {"body of 401 characters", with_body(repeat("b", 401)), "Reminder is too long", "token-1"},
        {"long title while cancelling", cancel(repeat("t", 161)), "Reminder is too long",
         "token-1"},
        {"long title and a bad time", with_title(repeat("t", 161), -1.0), "Reminder is too long",
         "token-1"},
        {"due at the horizon", due_at(latest, "token-2"), "", "token-2"},
        {"one millisecond past the horizon", due_at(latest + 1, "token-2"), "Invalid reminder time",
         "token-1"},
        {"negative", due_at(-1.0, "token-2"), "Invalid reminder time", "token-1"},
        {"negative zero", due_at(-0.0, "token-2"), "", "token-2"},
        {"smallest positive value", due_at(std::numeric_limits<double>::denorm_min(), "token-2"),
         "", "token-2"},
        {"infinite", due_at(inf, "token-2"), "Invalid reminder time", "token-1"},
        {"not a number", due_at(std::nan(""), "token-2"), "Invalid reminder time", "token-1"},
        {"bad time before a missing token",
         [] {
             auto call = with_token(std::nullopt);
             call.due_ms = -5.0;
             return call;
         }(),
         "Invalid reminder time", "token-1"},
        {"token of 100 bytes", with_token(repeat("k", 100)), "", repeat("k", 100)},
        {"token of 101 bytes", with_token(repeat("k", 101)),
         "A reminder needs a confirmation token", "token-1"},
        {"empty token", with_token(""), "A reminder needs a confirmation token", "token-1"},
        {"no token", with_token(std::nullopt), "A reminder needs a confirmation token", "token-1"},
        {"cancelling needs no token", cancel(), "", std::nullopt},
        {"invalid voice name without sound", with_voice("../etc/passwd", false), "", "token-2"},
        {"invalid voice name with sound", with_voice("../etc/passwd", true),
         "Invalid reminder audio", "token-1"},
        {"unprepared voice with sound", with_voice(voice_file_name("never spoken"), true),
         "Prepare reminder audio first", "token-1"},
        {"prepared voice with sound", with_voice(voice_name, true), "", "token-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderHarness h;
        // Each fresh harness first schedules "token-1", so a refused call must leave that reminder
        // pending.
        schedule(due_at(now + 1000.0))(h);
        schedule(c.call, c.expected_error)(h);
        expect_state(c.pending_after, std::nullopt)(h);
    }
}

TEST(ScheduleReminder, ProtectsTheVoiceFileOnlyForAScheduledReminderWithSound) {
    const struct {
        const char* name;
        ScheduleCall call;
        std::optional<std::filesystem::path> protected_after;
        std::optional<std::filesystem::path> voice_path;
    } cases[] = {
        {"due, sound and voice", with_voice(voice_name, true), voice_path, voice_path},
        {"upper-case name of a lower-case file", with_voice(upper_case_digits(voice_name), true),
         voice_path, voice_path},
        {"voice without sound", with_voice(voice_name, false), std::nullopt, std::nullopt},
        {"cancelling with a voice",
         [] {
             auto call = with_voice(voice_name, true);
             call.due_ms.reset();
             return call;
         }(),
         std::nullopt, std::nullopt},
        {"no voice", due_at(now + 10.0), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderHarness h;
        // Pre-set to another reminder's voice. A voiced reminder with sound replaces it with
        // voice_path, and every other call clears it to nullopt.
        h.locks.scheduled_voice = voice_cache / voice_file_name("an earlier reminder");
        schedule(c.call)(h);
        EXPECT_EQ(h.locks.scheduled_voice, c.protected_after);
        std::lock_guard<std::mutex> lock(h.scheduler.mutex);
        // A cancel leaves nothing pending, so the voice path is compared only when a reminder was
        // scheduled.
        if (h.scheduler.state.pending) {
            EXPECT_EQ(h.scheduler.state.pending->voice_path, c.voice_path);
        }
    }
}

TEST(ScheduleReminder, ASecondLookAtTheClockCanStillRefuseAfterTheVoiceIsProtected) {
    ReminderHarness h;
    schedule(due_at(now + 1000.0))(h);
    // The first reading accepts the horizon; the clock then goes back before
    // the second reading (as if set back during a voice preparation).
    h.clock.script({now, now - 1});
    auto call = with_voice(voice_name, true);
    call.due_ms = latest;
    schedule(call, "Invalid reminder time")(h);
    EXPECT_EQ(h.locks.scheduled_voice, voice_path);
    expect_state("token-1", std::nullopt)(h);
}

TEST(ScheduleReminder, WaitsForAVoicePreparationToFinish) {
    ReminderHarness h;
    // Holding voice_preparation_lock blocks even a schedule without a voice. Nothing is pending
    // until the lock is released.
    std::unique_lock<std::mutex> preparing(h.locks.voice_preparation_lock);
    WatchedThread scheduling([&] { schedule(due_at(now + 1000.0))(h); });
    EXPECT_TRUE(scheduling.blocks_on(h.locks.voice_preparation_lock));
    expect_state(std::nullopt, std::nullopt)(h);
    preparing.unlock();
    scheduling.join();
    expect_state("token-1", std::nullopt)(h);
}

TEST(ReminderLifecycle, FollowsThePageThroughScheduleDueAndConfirm) {
    // confirm's second argument is the page's answer, and the third is the expected result. In the
    // fractional case 1000.9 becomes 1000: looks at clock 0 and 999 leave it pending with 1000 as
    // its moment, and the look at 1000 makes it due. The window ends 60,000 ms after the look that
    // made the reminder due: at now + 7 + 60,000 a confirm succeeds, at now + 60,001 it fails and
    // drops the reminder. Tokens must match in full length, and repeated looks emit one event per
    // reminder.
    run_sequences({
        {"a due time in the past falls due at once",
         {schedule(due_at(now - 5000.0)), look(), expect_state(std::nullopt, "token-1"),
          expect_events({"token-1"})}},
        {"a fractional due time is truncated",
         {at(0), schedule(due_at(1000.9)), look(1000), at(999), look(1000), at(1000), look(),
          expect_events({"token-1"})}},
        {"with the clock at 0 the latest due time is 64,800,000",
         {at(0), schedule(due_at(64'800'001.0), "Invalid reminder time"),
          schedule(due_at(64'800'000.0)), look(64'800'000)}},
        {"only the second of two schedules falls due",
         {schedule(due_at(now + 10.0, "first")), schedule(due_at(now + 20.0, "second")),
          at(now + 30), look(), look(), expect_events({"second"})}},
        {"one event per reminder",
         {schedule(due_at(now)), look(), look(), look(), expect_events({"token-1"})}},
        {"confirming before the due time leaves the pending reminder",
         {schedule(due_at(now + 10.0)), confirm("token-1", true, false),
          expect_state("token-1", std::nullopt)}},
        {"a wrong token leaves the due reminder for the right one",
         {schedule(due_at(now)), look(), confirm("token-2", true, false),
          expect_state(std::nullopt, "token-1"), confirm("token-1", true, true),
          expect_state(std::nullopt, std::nullopt)}},
        {"a token differing only in length is wrong",
         {schedule(due_at(now)), look(), confirm("token-10", true, false),
          confirm("token-", true, false), confirm("token-1", true, true)}},
        {"the confirmation window includes its last millisecond",
         {schedule(due_at(now)), at(now + 7), look(), at(now + 7 + 60'000),
          confirm("token-1", true, true)}},
        {"one millisecond late drops the reminder",
         {schedule(due_at(now)), look(), at(now + 60'001), confirm("token-1", true, false),
          expect_state(std::nullopt, std::nullopt), confirm("token-1", true, false)}},
        {"a refusal drops the reminder",
         {schedule(due_at(now)), look(), confirm("token-1", false, false),
          confirm("token-1", true, false)}},
        {"an unconfirmed due reminder is dropped by the next schedule",
         {schedule(due_at(now, "old")), look(), schedule(due_at(now + 100.0, "new")),
          expect_state("new", std::nullopt), confirm("old", true, false)}},
        {"cancelling drops the pending and the due reminder",
         {schedule(due_at(now, "due")), look(), schedule(due_at(now + 100.0, "pending")),
          schedule(cancel()), expect_state(std::nullopt, std::nullopt), look(),
          expect_events({"due"})}},
        {"no due reminder answers false", {confirm("token-1", true, false)}},
    });
}

struct DeliveryCase {
    const char* name;
    bool sound;
    bool voice;
    // nullopt means the notification names no sound. With a voice the notification is silent and
    // the player speaks instead.
    std::optional<std::string> sound_name;
    bool silent;
    bool plays_voice;
};

TEST(ConfirmReminder, ShowsTheNotificationWithTheRightSoundAndStartsTheVoice) {
    const DeliveryCase cases[] = {
        {"sound without voice plays the default sound", true, false, "Default", false, false},
        {"sound with voice is silent and speaks", true, true, std::nullopt, true, true},
        {"no sound is silent", false, false, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderHarness h;
        auto call = due_at(now);
        call.title = "Hip circles";
        // The ampersand and angle brackets must reach the notifier unchanged.
        call.body = "Ten each way & breathe <slowly>.";
        call.sound = c.sound;
        if (c.voice) call.voice_file = voice_name;
        schedule(call)(h);
        look()(h);
        confirm("token-1", true, true)(h);
        ASSERT_EQ(h.notifier.shown.size(), 1u);
        EXPECT_EQ(h.notifier.shown[0].title, "Hip circles");
        EXPECT_EQ(h.notifier.shown[0].body, "Ten each way & breathe <slowly>.");
        EXPECT_EQ(h.notifier.shown[0].sound, c.sound_name);
        EXPECT_EQ(h.notifier.shown[0].silent, c.silent);
        EXPECT_EQ(h.player.played.size(), c.plays_voice ? 1u : 0u);
        if (c.plays_voice) {
            EXPECT_EQ(h.player.played[0], voice_path);
        }
    }
}

// "token-1", with sound and the prepared voice, due now.
void make_voice_reminder_due(ReminderHarness& h) {
    auto call = with_voice(voice_name, true);
    // with_voice's "token-2" is overwritten so that the shared confirm steps can use "token-1".
    call.due_ms = now;
    call.confirmation = "token-1";
    schedule(call)(h);
    look()(h);
}

TEST(ConfirmReminder, AFailedHandOverAnswersItsTextAndStartsNoVoice) {
    ReminderHarness h;
    make_voice_reminder_due(h);
    h.notifier.failure = "The notification service is not running";
    // The notifier's failure text comes back as the error. No voice starts, and the reminder is no
    // longer due.
    confirm("token-1", true, std::string("The notification service is not running"))(h);
    EXPECT_TRUE(h.player.played.empty());
    expect_state(std::nullopt, std::nullopt)(h);
}

TEST(ConfirmReminder, AVoiceThatFailsToPlayAnswersTheFixedTextAfterTheNotification) {
    ReminderHarness h;
    make_voice_reminder_due(h);
    h.player.fails = true;
    // The notification is shown before the player fails, the fixed playback text is returned, and
    // the reminder is dropped, so a second confirm answers false.
    confirm("token-1", true, std::string("Linux could not play the reminder audio."))(h);
    EXPECT_EQ(h.notifier.shown.size(), 1u);
    expect_state(std::nullopt, std::nullopt)(h);
    confirm("token-1", true, false)(h);
}

// Waits in show() until the test lets it go, as a stalled service holds the
// hand-over.
class HeldNotifier final : public Notifier {
  public:
    // Marks showing_ and wakes wait_until_showing before blocking until release(), so the test
    // knows the hand-over is in progress.
    Status show(const Notification&) override {
        std::unique_lock lock(mutex_);
        showing_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return ok_status();
    }

    // A guard against a hang, not a timing.
    bool wait_until_showing() {
        std::unique_lock lock(mutex_);
        // Returns false if show() was not reached within 30 seconds.
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return showing_; });
    }

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Both flags are read and written only under mutex_, and changed_ serves both waits.
    bool showing_ = false;
    bool released_ = false;
};

TEST(ConfirmReminder, TheHandOverDoesNotHoldTheReminderState) {
    ReminderHarness h;
    schedule(due_at(now))(h);
    look()(h);
    HeldNotifier held;
    const ReminderServices services{h.clock, h.voice, held};
    auto confirming = std::async(std::launch::async, [&] {
        return confirm_reminder(h.scheduler, services, "token-1", true);
    });
    ASSERT_TRUE(held.wait_until_showing());
    // try_lock succeeds only if confirm_reminder left the scheduler mutex while show() blocks. It
    // is unlocked at once so that expect_state can lock it later.
    const bool state_free = h.scheduler.mutex.try_lock();
    if (state_free) h.scheduler.mutex.unlock();
    // Released before the check so that the confirming thread finishes and get() does not hang
    // when the check fails.
    held.release();
    EXPECT_TRUE(state_free) << "the reminder state stayed locked during the hand-over";
    const auto delivered = confirming.get();
    ASSERT_TRUE(delivered.ok()) << delivered.error();
    EXPECT_TRUE(delivered.value());
    expect_state(std::nullopt, std::nullopt)(h);
}

// The page stops the voice, or cancels, while the sound device holds the
// start of a confirmed reminder's voice: either returns at once. The stop ends
// the voice as soon as it has started; the cancel came too late to keep it.
TEST(ConfirmReminder, AStopWhileTheVoiceStartsReturnsAtOnceAndEndsIt) {
    struct Case {
        const char* name;
        std::function<void(Scheduler&, const ReminderServices&)> withdraw;
        bool plays;
    };
    const std::vector<Case> cases = {
        {"stopped",
         [](Scheduler&, const ReminderServices& services) { services.voice.stop_reminder_voice(); },
         false},
        {"cancelled",
         [](Scheduler& scheduler, const ReminderServices& services) {
             // A call with no due time is a cancel, so the due reminder that is being delivered
             // cannot take back its voice, and plays is true.
             EXPECT_TRUE(schedule_reminder(scheduler, services, std::nullopt, "", "", false,
                                           std::nullopt, std::nullopt)
                             .ok());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderHarness h;
        make_voice_reminder_due(h);
        HeldAudioPlayer held;
        // A ReminderVoice built over HeldAudioPlayer makes the voice's start block until the test
        // lets it go.
        ReminderVoice voice{std::filesystem::path("/data"), h.files, h.engine, held, h.locks};
        const ReminderServices services{h.clock, voice, h.notifier};
        auto confirming = std::async(std::launch::async, [&] {
            return confirm_reminder(h.scheduler, services, "token-1", true);
        });
        ASSERT_TRUE(held.wait_until_starting());
        // Runs the withdrawal while the start is held and checks that it returns without waiting
        // for the start. A stop ends the voice, a cancel does not.
        EXPECT_TRUE(held.returns_while_held([&] { c.withdraw(h.scheduler, services); }))
            << "the call waited for the voice's start";
        const auto delivered = confirming.get();
        ASSERT_TRUE(delivered.ok()) << delivered.error();
        EXPECT_TRUE(delivered.value());
        EXPECT_EQ(held.playing().has_value(), c.plays);
    }
}

TEST(ConfirmReminder, DeliveringLeavesTheVoiceFileProtected) {
    ReminderHarness h;
    make_voice_reminder_due(h);
    confirm("token-1", true, true)(h);
    // Delivery keeps the file protected because the voice may still be playing from it.
    EXPECT_EQ(h.locks.scheduled_voice, voice_path);
}

}  // namespace
}  // namespace kinetta::testing
