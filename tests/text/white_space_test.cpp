/*
 * Checks that trim_white_space strips white space from both ends of UTF-8 text and keeps every
 * other byte, and that is_blank reads each character by its lead byte, so a byte that leads
 * nothing or a sequence cut short makes the text not blank.
 */
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinetta {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space(" \t127.0.0.1:80\xC2\xA0\r"), "127.0.0.1:80");
    EXPECT_EQ(trim_white_space("\xE3\x80\x80x y\xE2\x80\xA8"), "x y");
    EXPECT_EQ(trim_white_space("\x01x"), "\x01x");
    EXPECT_EQ(trim_white_space("   "), "");
}

TEST(WhiteSpace, BlankTextReadsCharactersByTheirLeadBytePattern) {
    struct Case {
        const char* name;
        std::string text;
        bool blank;
    };
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"spaces, no-break and ideographic space", " \t\xC2\xA0\xE3\x80\x80", true},
        {"a letter among spaces", " x ", false},
        {"a space written in two bytes", "\xC0\xA0", true},
        {"a byte that leads nothing", " \xFF", false},
        {"a sequence cut short", " \xE3\x80", false},
    };
    // The case name goes with any failure, so the rows can be told apart.
    for (const Case& c : cases) EXPECT_EQ(is_blank(c.text), c.blank) << c.name;
}

}  // namespace
}  // namespace kinetta
