// The real GStreamer player, through sinks that report what reaches them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/sink_probe.h"
#include "support/temporary_directory.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;
using Sinks = std::vector<testing::SinkProbe::Sink>;

class GstreamerPlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::write_tone(long_tone_, 3.0);
        testing::write_tone(short_tone_, 0.2);
        std::ofstream(not_audio_, std::ios::binary) << "this is not a sound file at all";
    }

    testing::TemporaryDirectory folder_;
    fs::path long_tone_ = folder_.path() / "long.wav";
    fs::path short_tone_ = folder_.path() / "short.wav";
    fs::path not_audio_ = folder_.path() / "notes.wav";
    testing::SinkProbe probe_;  // outlives the player, whose thread reports to it
    std::unique_ptr<AudioPlayer> player_ = create_gstreamer_audio_player(probe_.factory());
};

TEST_F(GstreamerPlaybackTest, ASoundPlaysToItsEndAndThenFreesTheSoundDevice) {
    ASSERT_TRUE(player_->play(short_tone_).ok());
    EXPECT_TRUE(
        probe_.wait_until([](const Sinks& s, bool) { return s.size() == 1 && s[0].released; }));
    EXPECT_GT(probe_.sinks()[0].buffers, 0);
}

TEST_F(GstreamerPlaybackTest, ANewSoundOrAStopEndsTheOneThatPlays) {
    ASSERT_TRUE(player_->play(long_tone_).ok());
    ASSERT_TRUE(
        probe_.wait_until([](const Sinks& s, bool) { return s.size() == 1 && s[0].buffers > 0; }));

    ASSERT_TRUE(player_->play(long_tone_).ok());
    ASSERT_TRUE(
        probe_.wait_until([](const Sinks& s, bool) { return s.size() == 2 && s[1].buffers > 0; }));
    EXPECT_TRUE(probe_.sinks()[0].released) << "the first sound still holds the device";

    player_->stop();
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[1].released; }));
    player_->stop();  // nothing playing: still fine
}

TEST_F(GstreamerPlaybackTest, AFileThatCannotPlayIsAnsweredAndTheNextSoundStillPlays) {
    player_ = create_gstreamer_audio_player(probe_.factory(), testing::start_bound_for_failures);
    EXPECT_FALSE(player_->play(not_audio_).ok());
    EXPECT_FALSE(player_->play(folder_.path() / "missing.wav").ok());
    EXPECT_TRUE(player_->play(short_tone_).ok());
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) {
        return !s.empty() && s.back().buffers > 0 && s.back().released;
    }));
}

// A device that stalls as it starts: the first sound is taken as started,
// and every call returns while the device still holds it. The sounds behind
// it must first end the stuck one, which the device does not let go of:
// they are failures.
TEST_F(GstreamerPlaybackTest, EveryCallReturnsWhileTheSoundDeviceHangs) {
    std::vector<bool> answers;
    const bool returned_while_held = probe_.calls_return_while_held([&] {
        answers.push_back(player_->play(long_tone_).ok());
        // The first sound is stuck in its device before the next calls come.
        probe_.wait_until([](const Sinks&, bool holding) { return holding; });
        answers.push_back(player_->play(long_tone_).ok());  // must end the stuck sound
        player_->stop();
        answers.push_back(player_->play(short_tone_).ok());
        player_->stop();
    });
    EXPECT_TRUE(returned_while_held) << "a call waited for the sound device";
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));

    // Only the latest call counts once the device answers again: it was a stop.
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    player_.reset();
    EXPECT_EQ(probe_.sinks().size(), 1u);
}

// A sound the device will not let go of: the next sound is a failure that
// never plays, even once the device lets go; a sound after that plays.
TEST_F(GstreamerPlaybackTest, ASoundBehindAReleaseThatDoesNotEndIsAFailureThatNeverPlays) {
    Status behind = ok_status();
    probe_.calls_return_while_held([&] {
        ASSERT_TRUE(player_->play(long_tone_).ok());
        probe_.wait_until([](const Sinks&, bool holding) { return holding; });
        behind = player_->play(short_tone_);
    });
    EXPECT_FALSE(behind.ok()) << "answered as played while the old sound could not be let go";

    ASSERT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    EXPECT_TRUE(player_->play(short_tone_).ok());
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) {
        return s.size() >= 2 && s.back().buffers > 0 && s.back().released;
    }));
    EXPECT_EQ(probe_.sinks().size(), 2u) << "the sound answered as failed played";
}

// A device whose opening does not return, as a sound server's client whose
// thread could not start: the first sound is taken as started, but every call
// behind it is a failure that never plays, and once the opening ends the
// player sets up afresh.
TEST_F(GstreamerPlaybackTest, CallsBehindAStartThatDoesNotEndAreFailures) {
    probe_.hold_first_opening();
    EXPECT_TRUE(player_->play(long_tone_).ok()) << "a silent device is taken as started";
    EXPECT_TRUE(probe_.wait_until([](const Sinks&, bool holding) { return holding; }));
    EXPECT_FALSE(player_->play(long_tone_).ok());
    EXPECT_FALSE(player_->play(short_tone_).ok());

    probe_.let_opening_go();
    // The refused calls still end the first sound.
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) { return s[0].released; }));
    EXPECT_TRUE(player_->play(short_tone_).ok());
    EXPECT_TRUE(probe_.wait_until([](const Sinks& s, bool) {
        return s.size() >= 2 && s.back().buffers > 0 && s.back().released;
    }));
    EXPECT_EQ(probe_.sinks().size(), 2u) << "a refused sound played";
}

struct UnplayableStart {
    const char* what;         // a test name
    const char* sink;         // element factory, perhaps one that does not exist
    const char* state_error;  // the state change the sink refuses, if any
};

// Sinks that fail as the sound starts; the first sound gets one, later ones
// a probed sink that works.
class SoundThatCannotStartTest : public GstreamerPlaybackTest,
                                 public ::testing::WithParamInterface<UnplayableStart> {
  protected:
    SoundThatCannotStartTest() {
        player_ = create_gstreamer_audio_player(
            [this, good = probe_.factory()]() -> GstElement* {
                if (made_++ > 0) return good();
                const UnplayableStart& start = GetParam();
                GstElement* sink = gst_element_factory_make(start.sink, nullptr);
                if (sink && start.state_error)
                    gst_util_set_object_arg(G_OBJECT(sink), "state-error", start.state_error);
                return sink;
            },
            testing::start_bound_for_failures);
    }
    int made_ = 0;  // on the player's thread
};

TEST_P(SoundThatCannotStartTest, IsAnsweredAsAFailureAndTheNextSoundPlays) {
    EXPECT_FALSE(player_->play(long_tone_).ok()) << GetParam().what;
    EXPECT_TRUE(player_->play(short_tone_).ok());
    EXPECT_TRUE(probe_.wait_until(
        [](const Sinks& s, bool) { return s.size() == 1 && s[0].buffers > 0 && s[0].released; }));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SoundThatCannotStartTest,
    ::testing::Values(UnplayableStart{"NoSinkElement", "no-such-sink", nullptr},
                      UnplayableStart{"ADeviceThatCannotOpen", "fakesink", "null-to-ready"},
                      UnplayableStart{"ADeviceThatRefusesToPause", "fakesink", "ready-to-paused"},
                      UnplayableStart{"ADeviceThatRefusesToPlay", "fakesink", "paused-to-playing"}),
    [](const ::testing::TestParamInfo<UnplayableStart>& info) { return info.param.what; });

// With no sound server and no sound card, GStreamer's automatic sink stands
// a fake one in: nothing would be heard.
TEST(DefaultSoundOutput, WithNoDeviceToBeHadASoundIsAFailure) {
    // Read when GStreamer is set up, which has not happened in this process.
    ::setenv("PULSE_SERVER", "unix:/nonexistent/kinetta-no-sound-server", 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    ::setenv("GST_PLUGIN_FEATURE_RANK",
             "alsasink:NONE,pipewiresink:NONE,osssink:NONE,oss4sink:NONE", 1);
    testing::TemporaryDirectory folder;
    testing::write_tone(folder.path() / "tone.wav", 0.2);
    auto player = create_gstreamer_audio_player({}, testing::start_bound_for_failures);
    EXPECT_FALSE(player->play(folder.path() / "tone.wav").ok());
    player->stop();
}

}  // namespace
}  // namespace kinetta
