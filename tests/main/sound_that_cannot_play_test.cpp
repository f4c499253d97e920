// A sound device that refuses to start, through the real player: previewing
// answers the playback text, and so does confirming a spoken reminder, whose
// notification is shown all the same and which is no longer due.

#include <gtest/gtest.h>

#include "main/real_sound_reminder.h"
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
    void SetUp() override { rig_.write_voice(1.0); }

    std::unique_ptr<AudioPlayer> player_ =
        create_gstreamer_audio_player(sink_that_cannot_open, testing::start_bound_for_failures);
    testing::RealSoundReminder rig_{*player_};
};

TEST_F(SoundThatCannotPlayTest, PreviewAnswersThePlaybackText) {
    const Status previewed = rig_.voice.preview_reminder_voice(rig_.name);
    ASSERT_FALSE(previewed);
    EXPECT_EQ(previewed.error(), "Linux could not play the reminder audio.");
    EXPECT_EQ(previewed.error(), voice_texts::playback_failed);
}

TEST_F(SoundThatCannotPlayTest, ASpokenReminderIsShownAndAnswersThePlaybackText) {
    ASSERT_TRUE(rig_.fall_due());
    const auto confirmed = confirm_reminder(rig_.scheduler, rig_.services, "token-1", true);
    ASSERT_FALSE(confirmed.ok());
    EXPECT_EQ(confirmed.error(), voice_texts::playback_failed);
    EXPECT_EQ(rig_.notifier.shown.size(), 1u);
    const auto again = confirm_reminder(rig_.scheduler, rig_.services, "token-1", true);
    EXPECT_TRUE(again.ok() && !again.value()) << "the reminder is still due";
}

}  // namespace
}  // namespace kinetta
