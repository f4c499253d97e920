/*
 * Checks check_spoken_text against a table of lines, each marked accepted or refused, and requires
 * every refusal to carry the same message.
 */
#include <gtest/gtest.h>

#include "voice/voice_preparation.h"

namespace kinetta {
namespace {

// Returns times copies of piece; zero or a negative count gives an empty string.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct TextCase {
    const char* name;
    std::string text;
    bool accepted;
};

TEST(SpokenTextRules, AcceptOrRefuseWithTheFixedText) {
    // The limit counts characters, not bytes, so 400 four-byte emoji (1,600 bytes) pass.
    // Surrounding blanks still count: 398 letters plus two blanks make 400 and pass, while 399
    // plus two make 401 and fail. Text made only of whitespace of any kind, and text with a NUL
    // anywhere, are refused.
    const std::vector<TextCase> cases = {
        {"plain line", "Time to stretch.", true},
        {"markup-like characters are plain text", "<speak>Up & <b>move</b></speak>", true},
        {"empty", "", false},
        {"spaces and line breaks only", "  \n\t \r\n ", false},
        {"no-break and ideographic spaces only", "\u00A0\u3000\u2003", false},
        {"NUL inside", std::string("Stand\0up", 8), false},
        {"NUL at the end", std::string("Stand up\0", 9), false},
        {"400 ASCII", repeat("a", 400), true},
        {"401 ASCII", repeat("a", 401), false},
        {"400 astral characters (1,600 bytes)", repeat("\U0001F600", 400), true},
        {"401 astral characters", repeat("\U0001F600", 401), false},
        {"398 with a blank at each end", " " + repeat("b", 398) + " ", true},
        {"399 with a blank at each end", " " + repeat("b", 399) + " ", false},
    };
    for (const auto& c : cases) {
        const auto checked = check_spoken_text(c.text);
        EXPECT_EQ(checked.ok(), c.accepted) << c.name;
        if (!checked) {
            // Empty, blank-only and NUL cases get this length message as well, so one wording
            // covers every refusal.
            EXPECT_EQ(checked.error(), "Keep spoken reminders to 400 characters or fewer.")
                << c.name;
        }
    }
}

}  // namespace
}  // namespace kinetta
