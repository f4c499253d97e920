// A sound device that stops answering (a stalled sound server) must hold
// neither the window's thread nor the reminder state: previewing, stopping
// and confirming a spoken reminder all return while the device hangs, and
// none is taken as playing while the device is still opening an earlier
// sound or letting it go.

#include <gtest/gtest.h>

#include <future>

#include "main/real_sound_reminder.h"
#include "voice/voice_texts.h"

namespace kinetta {
namespace {

using Sinks = std::vector<testing::SinkProbe::Sink>;

// The real player with a probed sink behind the reminder voice and the
// scheduler; the calls' answers noted in order.
class StalledSoundDevice : public ::testing::Test {
  protected:
    void note(const Status& status) { answers_.push_back(status ? "ok" : status.error()); }

    testing::SinkProbe probe_;  // outlives the player, whose thread reports to it
    std::unique_ptr<AudioPlayer> player_ = create_gstreamer_audio_player(probe_.factory());
    testing::RealSoundReminder rig_{*player_};
    std::vector<std::string> answers_;
};

// The first preview is taken as playing; the sounds behind it cannot end it
// and answer the playback text (the notification still shows).
TEST_F(StalledSoundDevice, HoldsNeitherTheCallerNorTheReminderState) {
    rig_.write_voice(3.0);
    bool state_free = false;
    const bool returned_while_held = probe_.calls_return_while_held(
        [&] {
            note(rig_.voice.preview_reminder_voice(rig_.name));
            probe_.wait_until([](const Sinks&, bool holding) { return holding; });
            note(rig_.fall_due());
            const auto confirmed = confirm_reminder(rig_.scheduler, rig_.services, "token-1", true);
            answers_.push_back(confirmed.ok() ? "delivered" : confirmed.error());
            rig_.voice.stop_reminder_voice();
            note(rig_.voice.preview_reminder_voice(rig_.name));
        },
        [&] {
            state_free = rig_.scheduler.mutex.try_lock();
            if (state_free) rig_.scheduler.mutex.unlock();
        });

    EXPECT_TRUE(returned_while_held) << "a call waited for the sound device";
    EXPECT_TRUE(state_free) << "the reminder state stayed locked";
    EXPECT_EQ(answers_, (std::vector<std::string>{"ok", "ok", voice_texts::playback_failed,
                                                  voice_texts::playback_failed}));
    EXPECT_EQ(rig_.notifier.shown.size(), 1u);
    // None plays once the device lets go; a later preview does.
    ASSERT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    EXPECT_TRUE(rig_.voice.preview_reminder_voice(rig_.name).ok());
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s.size() >= 2; }));
    EXPECT_EQ(probe_.sinks().size(), 2u) << "a sound answered as failed played";
}

// A device whose opening does not return: the first preview is taken as
// playing, but a spoken reminder and a preview behind it answer the playback
// text (the notification still shows), and once the opening ends previews
// play again.
TEST_F(StalledSoundDevice, CallsBehindAnOpeningThatDoesNotEndAnswerThePlaybackText) {
    rig_.write_voice(0.3);
    probe_.hold_first_opening();
    note(rig_.voice.preview_reminder_voice(rig_.name));
    probe_.wait_until([](const Sinks&, bool holding) { return holding; });
    note(rig_.fall_due());
    const auto confirmed = confirm_reminder(rig_.scheduler, rig_.services, "token-1", true);
    answers_.push_back(confirmed.ok() ? "delivered" : confirmed.error());
    note(rig_.voice.preview_reminder_voice(rig_.name));
    probe_.let_opening_go();

    EXPECT_EQ(answers_, (std::vector<std::string>{"ok", "ok", voice_texts::playback_failed,
                                                  voice_texts::playback_failed}));
    EXPECT_EQ(rig_.notifier.shown.size(), 1u);
    ASSERT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    EXPECT_TRUE(rig_.voice.preview_reminder_voice(rig_.name).ok());
    EXPECT_TRUE(probe_.wait_until(
        [](const Sinks& s, bool) { return s.size() == 2 && s[1].buffers > 0 && s[1].released; }));
}

// The page's stop comes while the device holds the opening of a confirmed
// reminder's voice, and the player would wait for it as long as it takes: the
// stop returns while the opening is held, and once the device lets go the
// voice (a minute long) is let go too instead of playing.
TEST(StalledSoundDeviceStop, AStopWhileTheVoiceOpensReturnsAtOnceAndEndsIt) {
    testing::SinkProbe probe;  // outlives the player, whose thread reports to it
    auto player = create_gstreamer_audio_player(probe.factory(), testing::start_bound_for_failures);
    testing::RealSoundReminder rig(*player);
    rig.write_voice(60.0);
    ASSERT_TRUE(rig.fall_due().ok());
    probe.hold_first_opening();
    auto confirming = std::async(std::launch::async, [&] {
        return confirm_reminder(rig.scheduler, rig.services, "token-1", true);
    });
    ASSERT_TRUE(probe.wait_until([](const Sinks&, bool holding) { return holding; }));

    auto stopping = std::async(std::launch::async, [&] { rig.voice.stop_reminder_voice(); });
    // A safety net against a stop that waits, not a timing.
    EXPECT_EQ(stopping.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the stop waited for the sound device";
    probe.let_opening_go();
    stopping.get();
    const auto confirmed = confirming.get();
    ASSERT_TRUE(confirmed.ok()) << confirmed.error();
    EXPECT_TRUE(confirmed.value());
    EXPECT_TRUE(probe.wait_until([](const Sinks& s, bool) { return s[0].released; }))
        << "the voice played on after the stop";
}

}  // namespace
}  // namespace kinetta
