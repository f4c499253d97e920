/*
 * Drives ReminderVoice's preparation against a real cache folder. A line is spoken once into a
 * file named from its text, and that file is reused while its WAV is whole. The folder is pruned
 * down to the new file, the fifteen newest other voice files and the scheduled one. Helpers write
 * files and set their ages so the pruning order is known. The last tests place odd entries at the
 * working name preparing.wav, or make the cache folder a link, and check that nothing outside is
 * touched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <future>
#include <set>

#include "voice/reminder_voice.h"
#include "voice/voice_file_name.h"
#include "voice/voice_on_disk.h"
#include "voice/wav_file.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each older file gets its own age: index 0 is the oldest.
void set_age(const fs::path& path, int index) {
    // Ages run from 100 hours for index 0 down to 81 hours for index 19. A negative index, such as
    // -5 for 105 hours, is older than all of them.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(100 - index));
}

std::string old_voice_name(int index) {
    return voice_file_name("older line " + std::to_string(index));
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class VoiceCacheTest : public testing::VoiceOnDisk {
  protected:
    void add_older_voice_files(int count) {
        fs::create_directories(cache());
        for (int i = 0; i < count; ++i) {
            // Four bytes make no complete WAV, yet the tests below show pruning keeping or
            // removing these files by age all the same.
            write_file(cache() / old_voice_name(i), "RIFF");
            set_age(cache() / old_voice_name(i), i);
        }
    }

    // Marks a file as the one a reminder is scheduled to play, which pruning spares.
    void protect(const fs::path& path) { locks_.scheduled_voice = path; }

    // Prepares line on a thread of its own. A preparation still running after
    // a generous bound is a failure; it is then released by reading the pipe
    // at working it waits on, so the test ends.
    Result<std::string> prepare_or_release(const fs::path& working, const std::string& line) {
        auto preparing =
            std::async(std::launch::async, [&] { return voice_.prepare_reminder_voice(line); });
        if (preparing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the preparation did not end";
            read_file(working);
        }
        return preparing.get();
    }
};

TEST_F(VoiceCacheTest, SpeaksOnceIntoAPrivateFolderAndReusesTheFile) {
    const auto first = voice_.prepare_reminder_voice("Stand up and stretch.");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.value(), voice_file_name("Stand up and stretch."));
    const auto path = cache() / first.value();
    // The file's whole content is the fake engine's four samples, encoded as a WAV.
    EXPECT_EQ(read_file(path), encode_wav(std::vector<std::int16_t>{0, 100, -100, 200}));
    EXPECT_FALSE(fs::exists(cache() / "preparing.wav"));
    // Only the owner can use the cache folder: its mode bits are exactly owner read, write and
    // execute.
    EXPECT_EQ(fs::status(cache()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The file is backdated by three hours, so any rewrite of it would show as a changed time.
    const auto old_time = fs::last_write_time(path) - std::chrono::hours(3);
    fs::last_write_time(path, old_time);
    const auto second = voice_.prepare_reminder_voice("Stand up and stretch.");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(engine_.spoken.size(), 1u);
    EXPECT_EQ(fs::last_write_time(path), old_time);
}

TEST_F(VoiceCacheTest, ACachedFileLeftEmptyOrCutShortIsSpokenAgain) {
    const std::string complete = encode_wav(std::vector<std::int16_t>{0, 100, -100, 200});
    // Each damaged file sits under the line's own name; every one is spoken again and replaced by
    // the complete file.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"only the start of the header", "RIFF"},
        {"cut short in its samples", complete.substr(0, complete.size() - 2)},
        {"the header alone", complete.substr(0, 44)},
        {"not a WAV file", std::string(complete.size(), '\0')},
    };
    fs::create_directories(cache());
    const auto path = cache() / voice_file_name("Stand up.");
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        // Cleared so each case counts only its own speaking.
        engine_.spoken.clear();
        write_file(path, bytes);
        const auto answer = voice_.prepare_reminder_voice("Stand up.");
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_EQ(engine_.spoken, std::vector<std::string>{"Stand up."});
        EXPECT_EQ(read_file(path), complete);
    }
}

TEST_F(VoiceCacheTest, ALeadingBlankMakesAnotherLine) {
    const auto plain = voice_.prepare_reminder_voice("Walk.");
    const auto padded = voice_.prepare_reminder_voice(" Walk.");
    ASSERT_TRUE(plain.ok() && padded.ok());
    // A leading blank is not trimmed: it yields another name, and the engine hears the blank.
    EXPECT_NE(plain.value(), padded.value());
    EXPECT_EQ(engine_.spoken, (std::vector<std::string>{"Walk.", " Walk."}));
}

TEST_F(VoiceCacheTest, RefusedTextTouchesNothing) {
    // Blank text is refused with the length text before the folder is made or the engine asked.
    const auto answer = voice_.prepare_reminder_voice(" \n ");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Keep spoken reminders to 400 characters or fewer.");
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_TRUE(engine_.spoken.empty());
}

TEST_F(VoiceCacheTest, KeepsTheNewFileAndTheFifteenNewestOthers) {
    add_older_voice_files(20);
    // Twenty older files plus the new one: the five oldest, indices 0 to 4, are removed.
    const auto answer = voice_.prepare_reminder_voice("A new line.");
    ASSERT_TRUE(answer.ok());
    std::set<std::string> expected = {answer.value()};
    for (int i = 5; i < 20; ++i) expected.insert(old_voice_name(i));
    EXPECT_EQ(names_in(cache()), expected);
}

TEST_F(VoiceCacheTest, ThePrunedCacheAlsoKeepsTheScheduledReminderFile) {
    add_older_voice_files(20);
    protect(cache() / old_voice_name(0));
    const auto answer = voice_.prepare_reminder_voice("A new line.");
    ASSERT_TRUE(answer.ok());
    // The scheduled file is kept beside the fifteen newest, not counted among them, so index 0
    // stays while 1 to 4 are removed.
    std::set<std::string> expected = {answer.value(), old_voice_name(0)};
    for (int i = 5; i < 20; ++i) expected.insert(old_voice_name(i));
    EXPECT_EQ(names_in(cache()), expected);
}

TEST_F(VoiceCacheTest, PruningStillRunsWhenTheLineWasPreparedBefore) {
    add_older_voice_files(20);
    write_file(cache() / voice_file_name("Again."), encode_wav(std::vector<std::int16_t>{1, 2}));
    set_age(cache() / voice_file_name("Again."), -5);  // older than every other file
    // The line is found and reused, and pruning still runs: 21 voice files drop to 16, and the
    // reused file stays even though it is the oldest.
    ASSERT_TRUE(voice_.prepare_reminder_voice("Again.").ok());
    EXPECT_TRUE(engine_.spoken.empty());
    EXPECT_EQ(names_in(cache()).size(), 16u);
    EXPECT_TRUE(fs::exists(cache() / voice_file_name("Again.")));
}

TEST_F(VoiceCacheTest, OnlyVoiceFilesArePruned) {
    add_older_voice_files(15);
    // A name of 64 upper-case hex digits still counts as a voice name; an upper-case extension
    // does not.
    const std::string upper_hex = std::string(64, 'A') + ".wav";
    const std::string upper_ext = std::string(64, 'b') + ".WAV";
    for (const auto& other :
         {upper_hex, upper_ext, std::string("preparing.wav"), std::string("notes.txt")}) {
        write_file(cache() / other, "x");
        set_age(cache() / other, -10);  // oldest of all
    }
    // Fifteen older files, the new one and the upper-case-digit name make seventeen, so only the
    // oldest is over the limit: the upper-case-digit name.
    ASSERT_TRUE(voice_.prepare_reminder_voice("Fresh line.").ok());
    const auto names = names_in(cache());
    EXPECT_FALSE(names.contains(upper_hex));
    EXPECT_TRUE(names.contains(upper_ext));
    EXPECT_TRUE(names.contains("notes.txt"));
    // preparing.wav is gone as well, because the preparation makes its own file at that name and
    // renames it away.
    EXPECT_EQ(names.size(), 1u + 15u + 2u);  // new, the others, the two non-voice files
}

TEST_F(VoiceCacheTest, ALeftoverPreparingFileIsOverwritten) {
    fs::create_directories(cache());
    write_file(cache() / "preparing.wav", "half a file from a failed run");
    const auto answer = voice_.prepare_reminder_voice("Overwrite me.");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(read_file(cache() / answer.value()).substr(0, 4), "RIFF");
    EXPECT_FALSE(fs::exists(cache() / "preparing.wav"));
}

TEST_F(VoiceCacheTest, AFailedSynthesisAnswersTheFixedTextAndLeavesThePreparingFile) {
    fs::create_directories(cache());
    write_file(cache() / "preparing.wav", "earlier");
    // With the engine failing, the earlier working file keeps its bytes and no final file appears.
    engine_.fails = true;
    const auto answer = voice_.prepare_reminder_voice("No voice here.");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(),
              "Linux could not prepare speech. Check that a system voice is installed.");
    EXPECT_EQ(read_file(cache() / "preparing.wav"), "earlier");
    EXPECT_FALSE(fs::exists(cache() / voice_file_name("No voice here.")));
}

// The working file is always one the preparation made itself: what stood at
// its name is replaced, never written through and never waited on.
TEST_F(VoiceCacheTest, WhateverStandsAtTheWorkingNameIsReplacedNotWrittenThrough) {
    const auto working = cache() / "preparing.wav";
    const auto outside = data_.path() / "outside.txt";
    const auto pipe_elsewhere = data_.path() / "pipe";
    const struct {
        const char* what;
        std::function<void()> place;
    } cases[] = {
        {"a link to another file", [&] { fs::create_symlink(outside, working); }},
        {"a hard link to another file", [&] { fs::create_hard_link(outside, working); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(working.c_str(), 0600), 0); }},
        {"a link to a pipe", [&] { fs::create_symlink(pipe_elsewhere, working); }},
    };
    fs::create_directories(cache());
    ASSERT_EQ(::mkfifo(pipe_elsewhere.c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case placed; write_file then gives the outside file fresh
        // contents.
        fs::remove(working);
        write_file(outside, "keep me");
        c.place();
        // Each case gets a line of its own, so no case reuses a file an earlier case prepared.
        const std::string line = std::string("Replace ") + c.what + ".";
        const auto answer = prepare_or_release(working, line);
        // This is checked first, whatever the answer: the outside file must never be written
        // through.
        EXPECT_EQ(read_file(outside), "keep me");
        EXPECT_TRUE(answer.ok()) << answer.error();
        // Without a prepared file there is nothing more to compare.
        if (!answer.ok()) continue;
        EXPECT_EQ(read_file(cache() / answer.value()),
                  encode_wav(std::vector<std::int16_t>{0, 100, -100, 200}));
        // symlink_status is used, so a link left at the working name would also count as present.
        EXPECT_FALSE(fs::exists(fs::symlink_status(working)));
        // The pipe a link pointed at is still a pipe and was not replaced through the link.
        EXPECT_EQ(fs::status(pipe_elsewhere).type(), fs::file_type::fifo);
    }
}

TEST_F(VoiceCacheTest, AFolderAtTheWorkingNameIsAnsweredNotEmptied) {
    const auto working = cache() / "preparing.wav";
    fs::create_directories(working);
    write_file(working / "notes.txt", "mine");
    const auto answer = prepare_or_release(working, "Into a folder.");
    EXPECT_EQ(answer.error(),
              "Linux could not prepare speech. Check that a system voice is installed.");
    EXPECT_EQ(read_file(working / "notes.txt"), "mine");
}

TEST_F(VoiceCacheTest, ACacheFolderThatIsALinkIsRefused) {
    const auto elsewhere = data_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The cache path itself is made a link to another folder.
    fs::create_directory_symlink(elsewhere, cache());
    const auto answer = voice_.prepare_reminder_voice("Somewhere else.");
    ASSERT_FALSE(answer.ok());
    // The link is refused with the system's not-a-directory text, and nothing is written into the
    // folder it points to.
    EXPECT_EQ(answer.error(), "Not a directory (os error 20)");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace kinetta
