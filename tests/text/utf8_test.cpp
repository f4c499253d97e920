/*
 * Runs one table of byte strings through replace_invalid_utf8 in both replacement modes, then
 * checks that count_characters counts scalar values. The modes differ only on truncated sequences:
 * each_maximal_subpart gives one replacement for the whole valid prefix, while each_invalid_byte
 * gives one per byte. Overlong leads, surrogates and values above the top code point get one
 * replacement per byte in both modes.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinetta {
namespace {

TEST(ReplaceInvalidUtf8, ReplacesEachMaximalSubpartOrEachInvalidByte) {
    struct Case {
        std::string bytes;
        std::string each_maximal_subpart;
        std::string each_invalid_byte;
    };
    // The replacement character's three-byte UTF-8 encoding.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"plain", "plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"a\xFF"
         "b",
         "a" + fffd + "b", "a" + fffd + "b"},
        {"\xE2\x82", fffd, fffd + fffd},  // truncated three-byte sequence
        {"\xE2\x82"
         "A",
         fffd + "A", fffd + fffd + "A"},
        {"\xF0\x9F\x98", fffd, fffd + fffd + fffd},
        {"\xC0\xAF", fffd + fffd, fffd + fffd},                    // overlong lead is invalid alone
        {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},  // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd,
         fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    // Both modes must also leave valid input unchanged, including the four-byte last case.
    for (const Case& c : cases) {
        EXPECT_EQ(replace_invalid_utf8(c.bytes, Utf8Replacement::each_maximal_subpart),
                  c.each_maximal_subpart);
        EXPECT_EQ(replace_invalid_utf8(c.bytes, Utf8Replacement::each_invalid_byte),
                  c.each_invalid_byte);
    }
}

TEST(CountCharacters, CountsScalarValuesNotBytes) {
    EXPECT_EQ(count_characters(""), 0u);
    EXPECT_EQ(count_characters("move"), 4u);
    // Ten bytes but six values: c, a, f, the two-byte é, the space and the four-byte emoji.
    EXPECT_EQ(count_characters("caf\xC3\xA9 \xF0\x9F\x98\x80"), 6u);
}

}  // namespace
}  // namespace kinetta
