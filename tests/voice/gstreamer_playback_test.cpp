// Real GStreamer playback through a fake sink that plays in real time.
#include <gtest/gtest.h>

#include <fstream>

#include "google_auth/temporary_directory.h"
#include "platform/linux/gstreamer_audio_player.h"
#include "voice/wav_file.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;

class GstreamerPlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<std::int16_t> tone(22050 * 3);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 25 % 2) ? 8000 : -8000;
        std::ofstream(wav_, std::ios::binary) << encode_wav(tone);
        std::ofstream(not_audio_, std::ios::binary) << "this is not a sound file at all";
    }

    testing::TemporaryDirectory folder_;
    fs::path wav_ = folder_.path() / "tone.wav";
    fs::path not_audio_ = folder_.path() / "notes.wav";
    std::unique_ptr<AudioPlayer> player_ = create_gstreamer_audio_player("fakesink");
};

TEST_F(GstreamerPlaybackTest, StartsStopsAndReplacesTheSound) {
    EXPECT_TRUE(player_->play(wav_).ok());
    EXPECT_TRUE(player_->play(wav_).ok());  // a new sound ends the one that plays
    player_->stop();
    player_->stop();  // nothing playing: still fine
    EXPECT_TRUE(player_->play(wav_).ok());
    player_->stop();
}

TEST_F(GstreamerPlaybackTest, AFileThatCannotPlayIsReportedAndPlaysNothingElse) {
    EXPECT_FALSE(player_->play(not_audio_).ok());
    EXPECT_FALSE(player_->play(folder_.path() / "missing.wav").ok());
    EXPECT_TRUE(player_->play(wav_).ok());
    player_->stop();
}

}  // namespace
}  // namespace kinetta
