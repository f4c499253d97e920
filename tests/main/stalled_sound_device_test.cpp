// A sound device that stops answering (a stalled sound server) must hold
// neither the window's thread nor the reminder state: previewing, stopping
// and confirming a spoken reminder all return while the device hangs, and
// none is taken as playing while an earlier sound's device is still opening.

#include <gtest/gtest.h>

#include "main/fake_host_events.h"
#include "main/scheduler.h"
#include "main/scheduler_thread.h"
#include "platform/linux/posix_file_system.h"
#include "support/fake_clock.h"
#include "support/fake_notifier.h"
#include "support/fake_speech_engine.h"
#include "support/sink_probe.h"
#include "support/temporary_directory.h"
#include "voice/voice_file_name.h"
#include "voice/voice_texts.h"

namespace kinetta {
namespace {

using Sinks = std::vector<testing::SinkProbe::Sink>;

// The real player with a probed sink behind the reminder voice and the
// scheduler; the calls' answers noted in order.
class StalledSoundDevice : public ::testing::Test {
  protected:
    void write_voice(double seconds) {
        std::filesystem::create_directories(data_.path() / "reminder-voice");
        testing::write_tone(data_.path() / "reminder-voice" / name_, seconds);
    }

    void note(const Status& status) { answers_.push_back(status ? "ok" : status.error()); }

    // A spoken reminder, scheduled and fallen due.
    void fall_due() {
        note(schedule_reminder(scheduler_, services_, 1'000'000.0, "Time to move", "Stretch.", true,
                               name_, std::string("token-1")));
        std::lock_guard lock(scheduler_.mutex);
        release_due_reminder(scheduler_.state, clock_, events_);
    }

    testing::TemporaryDirectory data_;
    const std::string name_ = voice_file_name("Stand up and stretch.");
    testing::SinkProbe probe_;  // outlives the player, whose thread reports to it
    std::unique_ptr<AudioPlayer> player_ = create_gstreamer_audio_player(probe_.factory());
    std::unique_ptr<FileSystem> files_ = create_posix_file_system();
    testing::FakeSpeechEngine engine_;
    VoiceLocks locks_;
    ReminderVoice voice_{data_.path(), *files_, engine_, *player_, locks_};
    testing::FakeClock clock_{1'000'000};
    testing::FakeNotifier notifier_;
    testing::FakeHostEvents events_;
    Scheduler scheduler_;
    ReminderServices services_{clock_, voice_, notifier_};
    std::vector<std::string> answers_;
};

TEST_F(StalledSoundDevice, HoldsNeitherTheCallerNorTheReminderState) {
    write_voice(3.0);
    bool state_free = false;
    const bool returned_while_held = probe_.calls_return_while_held(
        [&] {
            note(voice_.preview_reminder_voice(name_));
            probe_.wait_until([](const Sinks&, bool holding) { return holding; });
            fall_due();
            const auto confirmed = confirm_reminder(scheduler_, services_, "token-1", true);
            answers_.push_back(confirmed.ok() && confirmed.value() ? "delivered" : "not delivered");
            voice_.stop_reminder_voice();
            note(voice_.preview_reminder_voice(name_));
        },
        [&] {
            state_free = scheduler_.mutex.try_lock();
            if (state_free) scheduler_.mutex.unlock();
        });

    EXPECT_TRUE(returned_while_held) << "a call waited for the sound device";
    EXPECT_TRUE(state_free) << "the reminder state stayed locked";
    EXPECT_EQ(answers_, (std::vector<std::string>{"ok", "ok", "delivered", "ok"}));
    EXPECT_EQ(notifier_.shown.size(), 1u);
}

// A device whose opening does not return: the first preview is taken as
// playing, but a spoken reminder and a preview behind it answer the playback
// text (the notification still shows), and once the opening ends previews
// play again.
TEST_F(StalledSoundDevice, CallsBehindAnOpeningThatDoesNotEndAnswerThePlaybackText) {
    write_voice(0.3);
    probe_.hold_first_opening();
    note(voice_.preview_reminder_voice(name_));
    probe_.wait_until([](const Sinks&, bool holding) { return holding; });
    fall_due();
    const auto confirmed = confirm_reminder(scheduler_, services_, "token-1", true);
    answers_.push_back(confirmed.ok() ? "delivered" : confirmed.error());
    note(voice_.preview_reminder_voice(name_));
    probe_.let_opening_go();

    EXPECT_EQ(answers_, (std::vector<std::string>{"ok", "ok", voice_texts::playback_failed,
                                                  voice_texts::playback_failed}));
    EXPECT_EQ(notifier_.shown.size(), 1u);
    ASSERT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    EXPECT_TRUE(voice_.preview_reminder_voice(name_).ok());
    EXPECT_TRUE(probe_.wait_until(
        [](const Sinks& s, bool) { return s.size() == 2 && s[1].buffers > 0 && s[1].released; }));
}

}  // namespace
}  // namespace kinetta
