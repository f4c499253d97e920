// A sound server that stalls while a sound plays (a real PulseAudio server of
// the test's own, stopped): every later sound must first let the playing one
// go, which does not end while the server is stopped. Previewing and
// confirming a spoken reminder then answer the playback text, and once the
// server goes on none of them plays late; a later preview plays.

#include <gtest/gtest.h>

#include <cstdlib>

#include "main/real_sound_reminder.h"
#include "support/private_sound_server.h"
#include "voice/voice_texts.h"

namespace kinetta {
namespace {

TEST(StoppedSoundServer, SoundsBehindASoundThatCannotBeLetGoAreFailuresThatNeverPlay) {
    testing::PrivateSoundServer server;
    ASSERT_TRUE(server.running());
    // Only the server's sink, read as GStreamer is set up (with the first sound).
    ::setenv("GST_PLUGIN_FEATURE_RANK",
             "alsasink:NONE,pipewiresink:NONE,osssink:NONE,oss4sink:NONE,jackaudiosink:NONE", 1);
    auto player = create_gstreamer_audio_player();
    testing::RealSoundReminder rig{*player};
    rig.write_voice(60.0);  // still playing when the server stops

    ASSERT_TRUE(rig.voice.preview_reminder_voice(rig.name).ok());
    ASSERT_TRUE(server.wait_for_a_stream());
    const auto first = testing::PrivateSoundServer::streams();
    ASSERT_EQ(first.size(), 1u);

    ASSERT_TRUE(server.stall());
    std::vector<std::string> answers;
    const auto note = [&](const Status& status) {
        answers.push_back(status ? "ok" : status.error());
    };
    note(rig.voice.preview_reminder_voice(rig.name));
    note(rig.fall_due());
    const auto confirmed = confirm_reminder(rig.scheduler, rig.services, "token-1", true);
    answers.push_back(confirmed.ok() ? "delivered" : confirmed.error());
    note(rig.voice.preview_reminder_voice(rig.name));
    ASSERT_TRUE(server.resume());

    EXPECT_EQ(answers, (std::vector<std::string>{voice_texts::playback_failed, "ok",
                                                 voice_texts::playback_failed,
                                                 voice_texts::playback_failed}));
    EXPECT_EQ(rig.notifier.shown.size(), 1u);

    // The first sound is let go at last; the next sound the server gets is
    // the later preview, not one of those answered as failed. Each sound
    // opens as many streams as the first one did (GStreamer's sink tries one
    // out before the one that plays), numbered on from 0.
    ASSERT_TRUE(server.wait_for_no_stream());
    ASSERT_TRUE(rig.voice.preview_reminder_voice(rig.name).ok());
    ASSERT_TRUE(server.wait_for_a_stream());
    const unsigned streams_per_sound = first[0] + 1;
    EXPECT_EQ(testing::PrivateSoundServer::streams(),
              std::vector<unsigned>{first[0] + streams_per_sound})
        << "a sound answered as failed played";
}

}  // namespace
}  // namespace kinetta
