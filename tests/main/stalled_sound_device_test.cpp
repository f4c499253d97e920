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

TEST(StalledSoundDevice, HoldsNeitherTheCallerNorTheReminderState) {
    testing::TemporaryDirectory data;
    const std::string name = voice_file_name("Stand up and stretch.");
    std::filesystem::create_directories(data.path() / "reminder-voice");
    testing::write_tone(data.path() / "reminder-voice" / name, 3.0);

    testing::SinkProbe probe;  // outlives the player, whose thread reports to it
    auto player = create_gstreamer_audio_player(probe.factory());
    auto files = create_posix_file_system();
    testing::FakeSpeechEngine engine;
    VoiceLocks locks;
    ReminderVoice voice(data.path(), *files, engine, *player, locks);
    testing::FakeClock clock(1'000'000);
    testing::FakeNotifier notifier;
    testing::FakeHostEvents events;
    Scheduler scheduler;
    ReminderServices services{clock, voice, notifier};

    std::vector<std::string> answers;
    const auto note = [&answers](const Status& status) {
        answers.push_back(status ? "ok" : status.error());
    };
    bool state_free = false;
    const bool returned_while_held = probe.calls_return_while_held(
        [&] {
            note(voice.preview_reminder_voice(name));
            probe.wait_until([](const Sinks&, bool holding) { return holding; });
            note(schedule_reminder(scheduler, services, 1'000'000.0, "Time to move", "Stretch.",
                                   true, name, std::string("token-1")));
            {
                std::lock_guard lock(scheduler.mutex);
                release_due_reminder(scheduler.state, clock, events);
            }
            const auto confirmed = confirm_reminder(scheduler, services, "token-1", true);
            answers.push_back(confirmed.ok() && confirmed.value() ? "delivered" : "not delivered");
            voice.stop_reminder_voice();
            note(voice.preview_reminder_voice(name));
        },
        [&] {
            state_free = scheduler.mutex.try_lock();
            if (state_free) scheduler.mutex.unlock();
        });

    EXPECT_TRUE(returned_while_held) << "a call waited for the sound device";
    EXPECT_TRUE(state_free) << "the reminder state stayed locked";
    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "ok", "delivered", "ok"}));
    EXPECT_EQ(notifier.shown.size(), 1u);
}

// A device whose opening does not return: the first preview is taken as
// playing, but a spoken reminder and a preview behind it answer the playback
// text (the notification still shows), and once the opening ends previews
// play again.
TEST(StalledSoundDevice, CallsBehindAnOpeningThatDoesNotEndAnswerThePlaybackText) {
    testing::TemporaryDirectory data;
    const std::string name = voice_file_name("Stand up and stretch.");
    std::filesystem::create_directories(data.path() / "reminder-voice");
    testing::write_tone(data.path() / "reminder-voice" / name, 0.3);

    testing::SinkProbe probe;  // outlives the player, whose thread reports to it
    auto player = create_gstreamer_audio_player(probe.factory());
    auto files = create_posix_file_system();
    testing::FakeSpeechEngine engine;
    VoiceLocks locks;
    ReminderVoice voice(data.path(), *files, engine, *player, locks);
    testing::FakeClock clock(1'000'000);
    testing::FakeNotifier notifier;
    testing::FakeHostEvents events;
    Scheduler scheduler;
    ReminderServices services{clock, voice, notifier};

    std::vector<std::string> answers;
    const auto note = [&answers](const Status& status) {
        answers.push_back(status ? "ok" : status.error());
    };
    probe.hold_first_opening();
    note(voice.preview_reminder_voice(name));
    probe.wait_until([](const Sinks&, bool holding) { return holding; });
    note(schedule_reminder(scheduler, services, 1'000'000.0, "Time to move", "Stretch.", true, name,
                           std::string("token-1")));
    {
        std::lock_guard lock(scheduler.mutex);
        release_due_reminder(scheduler.state, clock, events);
    }
    const auto confirmed = confirm_reminder(scheduler, services, "token-1", true);
    answers.push_back(confirmed.ok() ? "delivered" : confirmed.error());
    note(voice.preview_reminder_voice(name));
    probe.let_opening_go();

    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "ok", voice_texts::playback_failed,
                                                 voice_texts::playback_failed}));
    EXPECT_EQ(notifier.shown.size(), 1u);
    ASSERT_TRUE(probe.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    EXPECT_TRUE(voice.preview_reminder_voice(name).ok());
    EXPECT_TRUE(probe.wait_until(
        [](const Sinks& s, bool) { return s.size() == 2 && s[1].buffers > 0 && s[1].released; }));
}

}  // namespace
}  // namespace kinetta
