// The real speech engine writing into a real cache folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/linux/espeak_speech_engine.h"
#include "platform/linux/gstreamer_audio_player.h"
#include "platform/linux/posix_file_system.h"
#include "support/fake_audio_player.h"
#include "support/temporary_directory.h"
#include "voice/reminder_voice.h"

namespace kinetta {
namespace {

std::uint32_t read_le(const std::string& bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
                 << (8 * i);
    }
    return value;
}

TEST(EspeakVoice, SpeaksALineIntoA22050HzMono16BitWav) {
    testing::TemporaryDirectory data;
    auto files = create_posix_file_system();
    auto engine = create_espeak_speech_engine();
    testing::FakeAudioPlayer player;
    VoiceLocks locks;
    ReminderVoice voice(data.path(), *files, *engine, player, locks);

    // Markup-like characters are read as text, not as SSML.
    const auto name = voice.prepare_reminder_voice("Time to move: <stand> & stretch.");
    ASSERT_TRUE(name.ok()) << name.error();
    std::ifstream in(data.path() / "reminder-voice" / name.value(), std::ios::binary);
    const std::string wav{std::istreambuf_iterator<char>(in), {}};

    ASSERT_GT(wav.size(), 46u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(read_le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(read_le(wav, 16, 4), 18u);     // format chunk with its extra-size field
    EXPECT_EQ(read_le(wav, 20, 2), 1u);      // PCM
    EXPECT_EQ(read_le(wav, 22, 2), 1u);      // mono
    EXPECT_EQ(read_le(wav, 24, 4), 22050u);  // samples per second
    EXPECT_EQ(read_le(wav, 28, 4), 44100u);  // bytes per second
    EXPECT_EQ(read_le(wav, 32, 2), 2u);      // block alignment
    EXPECT_EQ(read_le(wav, 34, 2), 16u);     // bits per sample
    EXPECT_EQ(read_le(wav, 36, 2), 0u);      // no extra format bytes
    EXPECT_EQ(wav.substr(38, 4), "data");
    EXPECT_EQ(read_le(wav, 42, 4), wav.size() - 46);
    // Roughly a second or more of speech, not silence.
    EXPECT_GT(wav.size() - 46, 22050u);
    bool audible = false;
    for (std::size_t i = 46; i + 1 < wav.size(); i += 2) {
        audible = audible || static_cast<std::int16_t>(read_le(wav, i, 2)) > 1000;
    }
    EXPECT_TRUE(audible);
}

TEST(EspeakVoice, APreparedLinePlaysThroughTheRealPlayer) {
    testing::TemporaryDirectory data;
    auto files = create_posix_file_system();
    auto engine = create_espeak_speech_engine();
    auto player = create_gstreamer_audio_player(gstreamer_sink_named("fakesink"));
    VoiceLocks locks;
    ReminderVoice voice(data.path(), *files, *engine, *player, locks);

    const auto name = voice.prepare_reminder_voice("Roll your shoulders back.");
    ASSERT_TRUE(name.ok()) << name.error();
    EXPECT_TRUE(voice.preview_reminder_voice(name.value()).ok());
    voice.stop_reminder_voice();
}

// The engine is set up once per process, on the first line, so the check runs
// in a fresh one: the program's LC_CTYPE is the same after a line, with
// letters beyond ASCII, was spoken on another thread.
TEST(EspeakVoiceDeathTest, SpeakingOnAWorkerLeavesTheProgramsLocale) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Plain C, unlike the UTF-8 one eSpeak NG's set-up chooses.
            const std::string program = std::setlocale(LC_CTYPE, "C");
            auto engine = create_espeak_speech_engine();
            std::size_t samples = 0;
            std::thread worker([&] {
                const auto spoken = engine->synthesize("Étirez-vous, puis marchez à pied.");
                if (spoken) samples = spoken.value().size();
            });
            worker.join();
            const std::string after = std::setlocale(LC_CTYPE, nullptr);
            std::cerr << program << " / " << after << " / " << samples << " samples" << std::endl;
            ::_exit(after == program && samples > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kinetta
