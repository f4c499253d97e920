/*
 * Runs decode_utf8_lossy on the same table, expecting one replacement per maximal invalid
 * subsequence. It then checks that trim_white_space strips ASCII and multi-byte Unicode white
 * space from both ends, keeps inner spaces and control bytes, and returns an empty string for
 * all-blank input.
 */
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinetta {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubsequence) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xE2\x82", fffd},  // truncated three-byte sequence
        {"\xE2\x82"
         "A",
         fffd + "A"},
        {"\xF0\x9F\x98", fffd},
        {"\xC0\xAF", fffd + fffd},                        // overlong lead is invalid alone
        {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    // The expected texts match the each_maximal_subpart column of the replace_invalid_utf8 table.
    for (const Case& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
}

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space(" \t127.0.0.1:80\xC2\xA0\r"), "127.0.0.1:80");
    EXPECT_EQ(trim_white_space("\xE3\x80\x80x y\xE2\x80\xA8"), "x y");
    // A control byte is not white space, so it stays.
    EXPECT_EQ(trim_white_space("\x01x"), "\x01x");
    EXPECT_EQ(trim_white_space("   "), "");
}

}  // namespace
}  // namespace kinetta
