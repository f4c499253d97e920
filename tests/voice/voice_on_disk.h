#pragma once
// A reminder voice over a real cache folder in a fresh data folder, with a
// fake speech engine and player.

#include <gtest/gtest.h>

#include "platform/linux/posix_file_system.h"
#include "support/fake_audio_player.h"
#include "support/fake_speech_engine.h"
#include "support/temporary_directory.h"
#include "voice/reminder_voice.h"

namespace kinetta::testing {

class VoiceOnDisk : public ::testing::Test {
  protected:
    std::filesystem::path cache() const { return data_.path() / "reminder-voice"; }

    TemporaryDirectory data_;
    std::unique_ptr<FileSystem> files_ = create_posix_file_system();
    FakeSpeechEngine engine_;
    FakeAudioPlayer player_;
    VoiceLocks locks_;
    ReminderVoice voice_{data_.path(), *files_, engine_, player_, locks_};
};

}  // namespace kinetta::testing
