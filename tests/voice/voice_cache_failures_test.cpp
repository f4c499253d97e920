/*
 * Runs ReminderVoice over a fake file system, speech engine and player, with each failure set by a
 * field on the fake. The tests check which text each failure answers and what it leaves behind.
 * The data folder is /data, so voice files live in /data/reminder-voice.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/fake_audio_player.h"
#include "support/fake_file_system.h"
#include "support/fake_speech_engine.h"
#include "support/watched_thread.h"
#include "voice/reminder_voice.h"
#include "voice/voice_file_name.h"

namespace kinetta {
namespace {

using testing::FakeAudioPlayer;
using testing::FakeFileSystem;
using testing::FakeSpeechEngine;
using testing::WatchedThread;

const std::filesystem::path cache = "/data/reminder-voice";
const std::string line = "Roll your shoulders.";

class VoiceCacheFailureTest : public ::testing::Test {
  protected:
    FakeFileSystem files_;
    FakeSpeechEngine engine_;
    FakeAudioPlayer player_;
    VoiceLocks locks_;
    ReminderVoice voice_{std::filesystem::path("/data"), files_, engine_, player_, locks_};
};

TEST_F(VoiceCacheFailureTest, FolderThatCannotBeCreatedAnswersTheSystemText) {
    // The system's text comes back unchanged and the engine is never asked, so the folder is made
    // before any speaking.
    files_.fail_create = "Permission denied (os error 13)";
    const auto answer = voice_.prepare_reminder_voice(line);
    EXPECT_EQ(answer.error(), "Permission denied (os error 13)");
    EXPECT_TRUE(engine_.spoken.empty());
}

TEST_F(VoiceCacheFailureTest, AFailedMoveLeavesTheCompletePreparingFile) {
    files_.fail_rename = "No space left on device (os error 28)";
    const auto answer = voice_.prepare_reminder_voice(line);
    EXPECT_EQ(answer.error(), "No space left on device (os error 28)");
    EXPECT_TRUE(files_.exists(cache / "preparing.wav"));
    EXPECT_FALSE(files_.exists(cache / voice_file_name(line)));
}

TEST_F(VoiceCacheFailureTest, AFailedWriteAnswersTheSpeechText) {
    // A write failure is answered with the fixed speech text, not the system's own text.
    files_.fail_write = "Too many levels of symbolic links (os error 40)";
    EXPECT_EQ(voice_.prepare_reminder_voice(line).error(),
              "Linux could not prepare speech. Check that a system voice is installed.");
}

TEST_F(VoiceCacheFailureTest, AnUnlistableFolderAnswersItsTextButKeepsTheFile) {
    files_.fail_list = "Input/output error (os error 5)";
    EXPECT_EQ(voice_.prepare_reminder_voice(line).error(), "Input/output error (os error 5)");
    // The listing fails after the new file has taken its name, so the file is there despite the
    // error.
    EXPECT_TRUE(files_.exists(cache / voice_file_name(line)));

    files_.fail_list.reset();
    ASSERT_TRUE(voice_.prepare_reminder_voice(line).ok());
    EXPECT_EQ(engine_.spoken.size(), 1u);  // reused, not spoken again
}

TEST_F(VoiceCacheFailureTest, FilesThatCannotBeDeletedAreSkipped) {
    // Twenty older files: the five oldest are due to go, and each is tried.
    for (int i = 0; i < 20; ++i) files_.add_file(cache / voice_file_name(std::to_string(i)), i);
    // Every removal fails, yet each file due to go is still tried once and the preparation still
    // succeeds.
    files_.fail_remove = true;
    EXPECT_TRUE(voice_.prepare_reminder_voice(line).ok());
    std::set<std::filesystem::path> tried(files_.removal_attempts.begin(),
                                          files_.removal_attempts.end());
    // Twenty older files plus the new one make 21. Keeping the new file and 15 others leaves 5 to
    // remove: those added with stamps 0 to 4.
    EXPECT_EQ(files_.removal_attempts.size(), 5u);
    EXPECT_EQ(tried, (std::set<std::filesystem::path>{
                         cache / voice_file_name("0"), cache / voice_file_name("1"),
                         cache / voice_file_name("2"), cache / voice_file_name("3"),
                         cache / voice_file_name("4")}));
    EXPECT_EQ(files_.entries.size(), 1u + 20u + 1u);  // folder, older files, new file
}

TEST_F(VoiceCacheFailureTest, AnUnresolvedDataFolderAnswersItsTextFirst) {
    // A voice built from an error in place of its data folder.
    ReminderVoice homeless(make_error("No home folder is set for this user"), files_, engine_,
                           player_, locks_);
    // Even empty text, which is otherwise refused for its length, gets the folder's error, so that
    // error is checked first. A name of the wrong shape is refused before the folder is needed.
    EXPECT_EQ(homeless.prepare_reminder_voice("").error(), "No home folder is set for this user");
    EXPECT_EQ(homeless.resolve_reminder_audio(voice_file_name(line)).error(),
              "No home folder is set for this user");
    EXPECT_EQ(homeless.resolve_reminder_audio("x").error(), "Invalid reminder audio");
}

TEST_F(VoiceCacheFailureTest, PreparationWaitsForTheVoiceLock) {
    std::unique_lock<std::mutex> held(locks_.voice_preparation_lock);
    // The test already holds the lock, so the preparation must block on it before any speaking.
    WatchedThread preparing([&] { voice_.prepare_reminder_voice(line); });
    EXPECT_TRUE(preparing.blocks_on(locks_.voice_preparation_lock));
    EXPECT_TRUE(engine_.spoken.empty());
    held.unlock();
    preparing.join();
    EXPECT_EQ(engine_.spoken.size(), 1u);
}

}  // namespace
}  // namespace kinetta
