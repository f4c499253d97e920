#pragma once
// The reminder state and voice around a real sound player and a real voice
// folder, for the tests that play through GStreamer.

#include <filesystem>
#include <mutex>
#include <string>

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

namespace kinetta::testing {

struct RealSoundReminder {
    explicit RealSoundReminder(AudioPlayer& player) : player(player) {}

    // The spoken line's voice file: a tone of the given length.
    void write_voice(double seconds) {
        std::filesystem::create_directories(data.path() / "reminder-voice");
        write_tone(data.path() / "reminder-voice" / name, seconds);
    }

    // A spoken reminder, scheduled and fallen due; the scheduling's answer.
    Status fall_due() {
        Status scheduled = schedule_reminder(scheduler, services, 1'000'000.0, "Time to move",
                                             "Stretch.", true, name, std::string("token-1"));
        std::lock_guard lock(scheduler.mutex);
        release_due_reminder(scheduler.state, clock, events);
        return scheduled;
    }

    AudioPlayer& player;
    TemporaryDirectory data;
    const std::string name = voice_file_name("Stand up and stretch.");
    std::unique_ptr<FileSystem> files = create_posix_file_system();
    FakeSpeechEngine engine;
    VoiceLocks locks;
    ReminderVoice voice{data.path(), *files, engine, player, locks};
    FakeClock clock{1'000'000};
    FakeNotifier notifier;
    FakeHostEvents events;
    Scheduler scheduler;
    ReminderServices services{clock, voice, notifier};
};

}  // namespace kinetta::testing
