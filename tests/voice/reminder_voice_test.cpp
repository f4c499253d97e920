/*
 * Exercises ReminderVoice over a real cache folder from the VoiceOnDisk fixture, where each test
 * starts with one complete WAV file under a well-formed voice name. A name's shape is checked
 * before any file is touched, and the name must then lead to a regular file, reached through a
 * link if need be. Preview hands that path to the audio player, and every stop reaches the player.
 * The start tests take a count first: stop_reminder_voice and drop_start_not_begun both hold back
 * a later start, but only a stop ends a sound already playing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "support/held_audio_player.h"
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
    // Four samples encoded as a WAV, a file the player can read in full.
    const std::string complete_ = encode_wav(std::vector<std::int16_t>{0, 100, -100, 200});
};

TEST_F(ReminderVoiceTest, NamesThatAreNotVoiceFilesNeverReachTheFileSystem) {
    const std::string digits(64, 'c');
    // Each name breaks one rule: it is empty, holds a path part, has an upper-case extension, has
    // one digit too few or too many, or has a letter that is not a hex digit.
    for (const std::string& name :
         {std::string(), std::string("../") + prepared_, std::string("/etc/passwd"),
          "reminder-voice/" + prepared_, digits + ".WAV", std::string(63, 'c') + ".wav",
          std::string(65, 'c') + ".wav", std::string(63, 'c') + "z.wav", std::string("..")}) {
        EXPECT_EQ(voice_.resolve_reminder_audio(name).error(), "Invalid reminder audio") << name;
        EXPECT_EQ(voice_.preview_reminder_voice(name).error(), "Invalid reminder audio") << name;
    }
    // None of these names reached the player.
    EXPECT_TRUE(player_.played.empty());
}

TEST_F(ReminderVoiceTest, OnlyAPreparedFileResolves) {
    // These three names have the right shape, but their entries are not regular files: a folder, a
    // link to nothing and a link to a folder. Each is answered as never prepared.
    const auto folder_name = voice_file_name("a folder");
    fs::create_directory(cache() / folder_name);
    const auto dangling_name = voice_file_name("a link to nothing");
    fs::create_symlink(data_.path() / "nothing here", cache() / dangling_name);
    const auto link_to_folder_name = voice_file_name("a link to a folder");
    fs::create_directory_symlink(data_.path(), cache() / link_to_folder_name);

    for (const auto& name :
         {voice_file_name("never prepared"), folder_name, dangling_name, link_to_folder_name}) {
        EXPECT_EQ(voice_.resolve_reminder_audio(name).error(), "Prepare reminder audio first");
    }
    const auto found = voice_.resolve_reminder_audio(prepared_);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), cache() / prepared_);
}

// A user may keep the voice files on another disk and link them in.
TEST_F(ReminderVoiceTest, AVoiceFileLinkedInFromAnotherFolderResolvesAndPlays) {
    const auto elsewhere = data_.path() / "other disk";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "kept.wav", std::ios::binary) << complete_;
    const auto linked = voice_file_name("Kept on another disk.");
    fs::create_symlink(elsewhere / "kept.wav", cache() / linked);

    const auto found = voice_.resolve_reminder_audio(linked);
    ASSERT_TRUE(found.ok()) << found.error();
    // The answer is the link's own path in the cache, not the path of the file it points to.
    EXPECT_EQ(found.value(), cache() / linked);
    EXPECT_TRUE(voice_.preview_reminder_voice(linked).ok());
    EXPECT_EQ(player_.played, (std::vector<fs::path>{cache() / linked}));
}

TEST_F(ReminderVoiceTest, UpperCaseDigitsFindTheLowerCaseFile) {
    std::string upper = prepared_;
    // Only the digits are raised; an upper-case extension is refused outright.
    for (std::size_t i = 0; i < 64; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    const auto found = voice_.resolve_reminder_audio(upper);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), cache() / prepared_);
}

TEST_F(ReminderVoiceTest, PreviewPlaysTheFileAndStopEndsIt) {
    EXPECT_TRUE(voice_.preview_reminder_voice(prepared_).ok());
    EXPECT_EQ(player_.played, (std::vector<fs::path>{cache() / prepared_}));
    voice_.stop_reminder_voice();
    // A second stop with nothing playing still reaches the player, so both stops are counted.
    voice_.stop_reminder_voice();
    EXPECT_EQ(player_.stops, 2);
}

// A start checks for the stops since its caller took the count: a stop or a
// dropped start in between keeps it from starting; one before the count, or
// after the start, does not. Only a stop ends the sound that plays.
TEST_F(ReminderVoiceTest, AStartAfterAStopSinceTheCountNeverBegins) {
    using Step = void (ReminderVoice::*)();
    struct Case {
        const char* name;
        std::vector<Step> before_count;
        std::vector<Step> after_count;
        bool starts;
        int stops;
    };
    // Member pointers let every case run its calls on the fixture's voice in order.
    const Step stop = &ReminderVoice::stop_reminder_voice;
    const Step drop = &ReminderVoice::drop_start_not_begun;
    // A stop or a drop after the count holds back the start. Both before the count leave the start
    // free, though that earlier stop still reached the player once.
    const std::vector<Case> cases = {
        {"nothing in between", {}, {}, true, 0},
        {"stopped in between", {}, {stop}, false, 1},
        {"dropped in between", {}, {drop}, false, 0},
        {"stopped and dropped before", {stop, drop}, {}, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player_.played.clear();
        player_.stops = 0;
        for (const Step step : c.before_count) (voice_.*step)();
        // The start is checked against this count; steps taken before it are already part of it.
        const auto seen = voice_.stops_and_cancels_so_far();
        for (const Step step : c.after_count) (voice_.*step)();
        // A start that is held back answers ok with false, not an error.
        const auto started = voice_.play_unless_stopped_since(cache() / prepared_, seen);
        ASSERT_TRUE(started.ok()) << started.error();
        EXPECT_EQ(started.value(), c.starts);
        EXPECT_EQ(player_.played.size(), c.starts ? 1u : 0u);
        EXPECT_EQ(player_.stops, c.stops);
    }
    // After the start: a drop leaves the sound alone, a stop ends it.
    player_.stops = 0;
    ASSERT_TRUE(
        voice_.play_unless_stopped_since(cache() / prepared_, voice_.stops_and_cancels_so_far())
            .ok());
    voice_.drop_start_not_begun();
    EXPECT_EQ(player_.stops, 0);
    voice_.stop_reminder_voice();
    EXPECT_EQ(player_.stops, 1);
}

// The page's stop runs on the window's thread: while the sound device holds
// a start, a stop returns at once and still ends that sound as soon as it has
// started. A dropped start leaves it, as it leaves any sound under way.
TEST_F(ReminderVoiceTest, AStopDuringAHeldStartReturnsAtOnceAndEndsTheSound) {
    struct Case {
        const char* name;
        void (ReminderVoice::*withdraw)();
        bool plays;
    };
    const std::vector<Case> cases = {
        {"stopped", &ReminderVoice::stop_reminder_voice, false},
        {"dropped", &ReminderVoice::drop_start_not_begun, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh voice over its own held player, so one case's sound does not
        // carry into the next.
        testing::HeldAudioPlayer held;
        ReminderVoice voice{data_.path(), *files_, engine_, held, locks_};
        const auto seen = voice.stops_and_cancels_so_far();
        // The start runs on a thread of its own, because it does not return while the player holds
        // it.
        auto starting = std::async(std::launch::async, [&] {
            return voice.play_unless_stopped_since(cache() / prepared_, seen);
        });
        ASSERT_TRUE(held.wait_until_starting());
        // The withdrawal comes while the start is inside the player, and it must return without
        // waiting for that start.
        EXPECT_TRUE(held.returns_while_held([&] { (voice.*c.withdraw)(); }))
            << "the call waited for the start";
        const auto started = starting.get();
        ASSERT_TRUE(started.ok()) << started.error();
        // The start passed its check before the withdrawal, so both cases answer true; only the
        // stop leaves no sound playing.
        EXPECT_TRUE(started.value());
        EXPECT_EQ(held.playing().has_value(), c.plays);
    }
}

TEST_F(ReminderVoiceTest, APlayerThatCannotStartAnswersTheFixedText) {
    // With the player failing, a prepared file gets the fixed playback text. A name with no file
    // behind it is still answered as unprepared before the player is asked.
    player_.fails = true;
    EXPECT_EQ(voice_.preview_reminder_voice(prepared_).error(),
              "Linux could not play the reminder audio.");
    EXPECT_EQ(voice_.preview_reminder_voice(voice_file_name("missing")).error(),
              "Prepare reminder audio first");
}

TEST_F(ReminderVoiceTest, AFileThePlayerCannotReadIsAnsweredAtOnceAndNotQueued) {
    // Each of these sits under the prepared name, so the name check passes and only reading the
    // file can refuse it.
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
