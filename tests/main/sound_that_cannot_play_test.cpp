// A sound device that refuses to start, through the real player: previewing
// answers the playback text, and so does confirming a spoken reminder, whose
// notification is shown all the same and which is no longer due.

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

// A sink that fails to open, as a sound card that is gone.
GstElement* sink_that_cannot_open() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_util_set_object_arg(G_OBJECT(sink), "state-error", "null-to-ready");
    return sink;
}

class SoundThatCannotPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(data_.path() / "reminder-voice");
        testing::write_tone(data_.path() / "reminder-voice" / name_, 1.0);
    }

    // A spoken reminder, fallen due and waiting for its confirmation.
    void fall_due() {
        ASSERT_TRUE(schedule_reminder(scheduler_, services_, 1'000'000.0, "Time to move",
                                      "Stretch.", true, name_, std::string("token-1")));
        std::lock_guard lock(scheduler_.mutex);
        release_due_reminder(scheduler_.state, clock_, events_);
    }

    testing::TemporaryDirectory data_;
    const std::string name_ = voice_file_name("Stand up and stretch.");
    std::unique_ptr<AudioPlayer> player_ =
        create_gstreamer_audio_player(sink_that_cannot_open, testing::start_bound_for_failures);
    std::unique_ptr<FileSystem> files_ = create_posix_file_system();
    testing::FakeSpeechEngine engine_;
    VoiceLocks locks_;
    ReminderVoice voice_{data_.path(), *files_, engine_, *player_, locks_};
    testing::FakeClock clock_{1'000'000};
    testing::FakeNotifier notifier_;
    testing::FakeHostEvents events_;
    Scheduler scheduler_;
    ReminderServices services_{clock_, voice_, notifier_};
};

TEST_F(SoundThatCannotPlayTest, PreviewAnswersThePlaybackText) {
    const Status previewed = voice_.preview_reminder_voice(name_);
    ASSERT_FALSE(previewed);
    EXPECT_EQ(previewed.error(), "Linux could not play the reminder audio.");
    EXPECT_EQ(previewed.error(), voice_texts::playback_failed);
}

TEST_F(SoundThatCannotPlayTest, ASpokenReminderIsShownAndAnswersThePlaybackText) {
    fall_due();
    const auto confirmed = confirm_reminder(scheduler_, services_, "token-1", true);
    ASSERT_FALSE(confirmed.ok());
    EXPECT_EQ(confirmed.error(), voice_texts::playback_failed);
    EXPECT_EQ(notifier_.shown.size(), 1u);
    const auto again = confirm_reminder(scheduler_, services_, "token-1", true);
    EXPECT_TRUE(again.ok() && !again.value()) << "the reminder is still due";
}

}  // namespace
}  // namespace kinetta
