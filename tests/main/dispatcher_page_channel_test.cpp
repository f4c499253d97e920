// The wire form of the page channel: what a transport hands over becomes a
// command, and each answer comes back as the exact text the page reads.

#include "main/dispatcher_page_channel.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/unused_commands.h"

namespace kinetta {
namespace {

constexpr const char* kPage = "kinetta://localhost";

class NoLoop final : public MainLoop {
  public:
    void post(std::function<void()>) override { ADD_FAILURE() << "nothing here posts"; }
};

class NoTasks final : public TaskRunner {
  public:
    Status spawn(std::function<void()>) override { return make_error("no threads here"); }
};

class StopOnlyCommands final : public testing::UnusedCommands {
  public:
    Result<nlohmann::json> stop_reminder_voice() override { return nlohmann::json(nullptr); }
};

struct Wire : ::testing::Test {
    StopOnlyCommands commands;
    NoTasks tasks;
    NoLoop loop;
    Dispatcher dispatcher{commands, tasks, loop, InvokeKey::from_bytes({4, 5, 6})};
    DispatcherPageChannel channel{dispatcher};
    WebViewId view = channel.add_web_view(kPage, [](const std::string&) {});
    std::string key = dispatcher.invoke_key().text();

    std::optional<WireAnswer> post(PostedCommand command) {
        std::optional<WireAnswer> answer;
        channel.receive_post(std::move(command), [&](WireAnswer a) { answer = std::move(a); });
        return answer;
    }
    std::optional<WireAnswer> message(std::optional<std::string> text, std::string_view uri) {
        std::optional<WireAnswer> answer;
        channel.receive_message(std::move(text), uri, view,
                                [&](WireAnswer a) { answer = std::move(a); });
        return answer;
    }
};

void expect_answer(const std::optional<WireAnswer>& answer, bool ok, const std::string& json) {
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, ok);
    EXPECT_EQ(answer->json, json);
}

TEST_F(Wire, RefusedPostsAnswerTheChannelsTextsAsJsonStrings) {
    const struct {
        PostRefusal why;
        std::string encoded;
        std::string json;
    } cases[] = {
        {PostRefusal::unknown_web_view, "", R"("Requests from this origin are not allowed")"},
        {PostRefusal::not_post, "", R"("Page commands must be sent with POST")"},
        {PostRefusal::undecodable_command, "a%ZZ\"", R"("Command a%ZZ\" not found")"},
        {PostRefusal::undecodable_command, "\xff", "\"Command \xef\xbf\xbd not found\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expect_answer(channel.refuse_post(c.why, c.encoded), false, c.json);
    }
}

TEST_F(Wire, APostAnswersTheValueAloneAndOkBesideIt) {
    expect_answer(post({"stop_reminder_voice", "application/json", "{}", key, kPage, view}), true,
                  "null");
    expect_answer(post({"stop_reminder_voice", "application/json", "{}", "", kPage, view}), false,
                  R"("Invalid invoke key")");
    expect_answer(post({"stop_reminder_voice", "application/json", "{}", key,
                        "https://elsewhere.example", view}),
                  false, R"("Requests from this origin are not allowed")");
}

TEST_F(Wire, AMessageAnswersOkAndValueTogetherWithTheViewsPageAsItsOrigin) {
    const std::string stop = R"({"cmd":"stop_reminder_voice","invokeKey":")" + key + "\"}";
    expect_answer(message(stop, "kinetta://localhost/index.html"), true,
                  R"({"ok":true,"value":null})");
    expect_answer(message(stop, "https://elsewhere.example/"), false,
                  R"({"ok":false,"value":"Requests from this origin are not allowed"})");
    expect_answer(message(std::nullopt, kPage), false,
                  R"({"ok":false,"value":"Command arguments are not valid JSON"})");
    expect_answer(message("{\"cmd\":", kPage), false,
                  R"({"ok":false,"value":"Command arguments are not valid JSON"})");
}

}  // namespace
}  // namespace kinetta
