#include <gtest/gtest.h>

#include "main/handover_message.h"

namespace kinetta {
namespace {

TEST(HandoverMessage, CarriesTheFolderAndTheArgumentsEndedByOneNul) {
    const std::string data = encode_handover({"/home/ana", {"/usr/bin/kinetta", "--x", ""}});
    EXPECT_EQ(data, std::string("/home/ana|/usr/bin/kinetta|--x|\0", 32));

    const auto decoded = decode_handover(data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->current_folder, "/home/ana");
    EXPECT_EQ(decoded->arguments, (std::vector<std::string>{"/usr/bin/kinetta", "--x", ""}));
}

TEST(HandoverMessage, ReadsUpToTheFirstNulAndSplitsAtEveryBar) {
    const auto decoded = decode_handover(std::string("|a||b\0ignored|c", 15));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->current_folder, "");
    EXPECT_EQ(decoded->arguments, (std::vector<std::string>{"a", "", "b"}));
}

TEST(HandoverMessage, RefusesMessagesThatAreTooLongUnterminatedOrNotUtf8) {
    EXPECT_FALSE(decode_handover("no terminator"));
    EXPECT_FALSE(decode_handover(std::string("bad \xFF utf8\0", 11)));
    EXPECT_FALSE(decode_handover(std::string(handover_max_bytes, 'a') + '\0'));
    EXPECT_TRUE(decode_handover(std::string(handover_max_bytes - 1, 'a') + '\0'));
    EXPECT_TRUE(decode_handover(std::string("caf\xC3\xA9\0", 6)));
}

}  // namespace
}  // namespace kinetta
