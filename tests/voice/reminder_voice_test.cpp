#include <gtest/gtest.h>

#include <fstream>

#include "voice/voice_file_name.h"
#include "voice/voice_on_disk.h"
#include "voice/voice_texts.h"
#include "voice/wav_file.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;

class ReminderVoiceTest : public testing::VoiceOnDisk {
  protected:
    void SetUp() override {
        fs::create_directories(cache());
        std::ofstream(cache() / prepared_, std::ios::binary) << complete_;
    }
    const std::string prepared_ = voice_file_name("Prepared line.");
    const std::string complete_ = encode_wav(std::vector<std::int16_t>{0, 100, -100, 200});
};

TEST_F(ReminderVoiceTest, NamesThatAreNotVoiceFilesNeverReachTheFileSystem) {
    const std::string digits(64, 'c');
    for (const std::string& name :
         {std::string(), std::string("../") + prepared_, std::string("/etc/passwd"),
          "reminder-voice/" + prepared_, digits + ".WAV", std::string(63, 'c') + ".wav",
          std::string(65, 'c') + ".wav", std::string(63, 'c') + "z.wav", std::string("..")}) {
        EXPECT_EQ(voice_.resolve_reminder_audio(name).error(), "Invalid reminder audio") << name;
        EXPECT_EQ(voice_.preview_reminder_voice(name).error(), "Invalid reminder audio") << name;
    }
    EXPECT_TRUE(player_.played.empty());
}

TEST_F(ReminderVoiceTest, OnlyAPreparedPlainFileResolves) {
    const auto folder_name = voice_file_name("a folder");
    fs::create_directory(cache() / folder_name);
    const auto link_name = voice_file_name("a link");
    fs::create_symlink(cache() / prepared_, cache() / link_name);

    for (const auto& name : {voice_file_name("never prepared"), folder_name, link_name}) {
        EXPECT_EQ(voice_.resolve_reminder_audio(name).error(), "Prepare reminder audio first");
    }
    const auto found = voice_.resolve_reminder_audio(prepared_);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), cache() / prepared_);
}

TEST_F(ReminderVoiceTest, UpperCaseDigitsFindTheLowerCaseFile) {
    std::string upper = prepared_;
    for (std::size_t i = 0; i < 64; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    const auto found = voice_.resolve_reminder_audio(upper);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), cache() / prepared_);
}

TEST_F(ReminderVoiceTest, PreviewPlaysTheFileAndStopEndsIt) {
    EXPECT_TRUE(voice_.preview_reminder_voice(prepared_).ok());
    EXPECT_EQ(player_.played, (std::vector<fs::path>{cache() / prepared_}));
    voice_.stop_reminder_voice();
    voice_.stop_reminder_voice();
    EXPECT_EQ(player_.stops, 2);
}

TEST_F(ReminderVoiceTest, APlayerThatCannotStartAnswersTheFixedText) {
    player_.fails = true;
    EXPECT_EQ(voice_.preview_reminder_voice(prepared_).error(),
              "Linux could not play the reminder audio.");
    EXPECT_EQ(voice_.preview_reminder_voice(voice_file_name("missing")).error(),
              "Prepare reminder audio first");
}

TEST_F(ReminderVoiceTest, AFileThePlayerCannotReadIsAnsweredAtOnceAndNotQueued) {
    const std::vector<std::pair<const char*, std::string>> unplayable = {
        {"empty", ""},
        {"cut short", complete_.substr(0, complete_.size() - 1)},
        {"not a WAV file", "this is not a sound file at all"},
    };
    for (const auto& [what, bytes] : unplayable) {
        SCOPED_TRACE(what);
        std::ofstream(cache() / prepared_, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(voice_.preview_reminder_voice(prepared_).error(), voice_texts::playback_failed);
    }
    // Gone between the check of its name and the start of playback.
    EXPECT_EQ(voice_.play_reminder_audio(cache() / voice_file_name("gone")).error(),
              voice_texts::playback_failed);
    EXPECT_TRUE(player_.played.empty());
}

}  // namespace
}  // namespace kinetta
