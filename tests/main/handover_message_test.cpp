#include <gtest/gtest.h>

#include "main/handover_message.h"

namespace kinetta {
namespace {

using namespace std::string_literals;

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(HandoverMessage, CarriesTheFolderAndTheArgumentsEndedByOneNul) {
    const std::string data = encode_handover({"/home/ana", {"/usr/bin/kinetta", "--x", ""}});
    EXPECT_EQ(data, std::string("/home/ana|/usr/bin/kinetta|--x|\0", 32));

    const Handover decoded = decode_handover(data);
    EXPECT_EQ(decoded.current_folder, "/home/ana");
    EXPECT_EQ(decoded.arguments, (std::vector<std::string>{"/usr/bin/kinetta", "--x", ""}));
}

TEST(HandoverMessage, ReadsUpToTheFirstNulAndSplitsAtEveryBar) {
    const Handover decoded = decode_handover(std::string("|a||b\0ignored|c", 15));
    EXPECT_EQ(decoded.current_folder, "");
    EXPECT_EQ(decoded.arguments, (std::vector<std::string>{"a", "", "b"}));
}

// Whatever a second launch sends brings the window back, so every message
// decodes: names that are not UTF-8, a missing NUL, any length.
TEST(HandoverMessage, EveryMessageDecodesWithReplacementCharacters) {
    struct Case {
        std::string data;
        std::string folder;
        std::vector<std::string> arguments;
    };
    const std::string long_text(handover_max_bytes + 10, 'a');
    const std::vector<Case> cases = {
        {"/tmp/\xFF|kinetta\0"s, "/tmp/" + kReplacement, {"kinetta"}},
        {"/tmp/caf\xE9|kinetta|--file=\xE9t\xE9.txt\0"s,
         "/tmp/caf" + kReplacement,
         {"kinetta", "--file=" + kReplacement + "t" + kReplacement + ".txt"}},
        {"no terminator|x", "no terminator", {"x"}},
        {"caf\xC3\xA9\0"s, "caf\xC3\xA9", {}},
        {long_text, long_text, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 40));
        const Handover decoded = decode_handover(c.data);
        EXPECT_EQ(decoded.current_folder, c.folder);
        EXPECT_EQ(decoded.arguments, c.arguments);
    }
}

// However long, a launch's message goes whole: nothing cut to fit passes a
// shortened argument on as if it were the launch's.
TEST(HandoverMessage, ALongLaunchGoesWholeAndEndsWithNul) {
    const std::vector<std::string> forty(40, std::string(2000, 'x'));
    const std::vector<std::string> one_huge = {"kinetta", std::string(70000, 'y')};
    for (const auto& arguments : {forty, one_huge}) {
        const std::string data = encode_handover({"/home/ana", arguments});
        EXPECT_EQ(data.find('\0'), data.size() - 1);
        const Handover decoded = decode_handover(data);
        EXPECT_EQ(decoded.current_folder, "/home/ana");
        EXPECT_EQ(decoded.arguments, arguments);
    }
}

}  // namespace
}  // namespace kinetta
