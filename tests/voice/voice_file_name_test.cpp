/*
 * Tests voice_file_name, which turns a spoken line into a ".wav" file name, and
 * is_voice_file_name, which decides whether a name has that form. The first two tests compare
 * fixed expected names and check that lines differing by one leading space or by one late
 * multibyte character get different names. The third runs a table of names through
 * is_voice_file_name, each marked accepted or refused.
 */
#include "voice/voice_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kinetta {
namespace {

TEST(VoiceFileName, IsTheSha256OfTheExactBytes) {
    EXPECT_EQ(voice_file_name(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.wav");
    EXPECT_EQ(voice_file_name("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.wav");
    // A single leading space changes the name, so the line is not trimmed before the name is
    // derived.
    EXPECT_NE(voice_file_name("Stand up"), voice_file_name(" Stand up"));
    // 64 hex digits plus the 4 characters of ".wav" give 68.
    EXPECT_EQ(voice_file_name("Stand up").size(), 68u);
}

// Every byte counts, also far into a line whose characters take several bytes.
TEST(VoiceFileName, NonAsciiLinesThatDifferLateGetTheirOwnNames) {
    const std::pair<std::string, std::string> pairs[] = {
        {"Étirez les épaules, puis respirez.", "Étirez les épaules, puis marchez."},
        {"Встаньте и потянитесь медленно.", "Встаньте и потянитесь быстро."},
        {"立ち上がって肩を回しましょう。", "立ち上がって首を回しましょう。"},
        {"🧘🧘🧘🧘🧘🧘🧘🧘 Breathe in.",
         "🧘🧘🧘🧘🧘🧘🧘🧘 Breathe out."},
        {std::string(300, 'a') + "ä", std::string(300, 'a') + "ö"},
    };
    for (const auto& [one, other] : pairs) {
        EXPECT_NE(voice_file_name(one), voice_file_name(other)) << one << " / " << other;
    }
}

TEST(VoiceFileName, AcceptsOnlyDigestNames) {
    const std::string digits(64, 'a');
    // Hex digits of either case pass, but the extension must be lowercase ".wav" and the stem
    // exactly 64 characters; "../" plus 61 digits is 64 characters long and is still refused, as
    // is any "/".
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {digits + ".wav", true},
        {std::string(64, 'F') + ".wav", true},
        {"0123456789abcdefABCDEF" + std::string(42, '0') + ".wav", true},
        {digits + ".WAV", false},
        {digits + ".wa", false},
        {std::string(63, 'a') + ".wav", false},
        {std::string(65, 'a') + ".wav", false},
        {std::string(63, 'a') + "g.wav", false},
        {"", false},
        {"preparing.wav", false},
        {"../" + std::string(61, 'a') + ".wav", false},
        {"/" + std::string(63, 'a') + ".wav", false},
        {std::string(60, 'a') + "/../.wav", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_voice_file_name(c.name), c.accepted) << c.name;
}

}  // namespace
}  // namespace kinetta
