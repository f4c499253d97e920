// The wire form of the page channel: what a transport hands over becomes a
// command, and each answer comes back as the exact text the page reads.

#include "main/dispatcher_page_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/unused_commands.h"

namespace kinetta {
namespace {

// The page address registered for the one web view. Posts and messages from any other origin are
// refused.
constexpr const char* kPage = "kinetta://localhost";

// Fails the test if anything is posted, so every answer checked here must arrive without the main
// loop.
class NoLoop final : public MainLoop {
  public:
    void post(std::function<void()>) override { ADD_FAILURE() << "nothing here posts"; }
};

// Refuses every spawn with an error status.
class NoTasks final : public TaskRunner {
  public:
    Status spawn(std::function<void()>) override { return make_error("no threads here"); }
};

// Only stop_reminder_voice is overridden. It answers JSON null and counts its calls, so a test can
// tell whether a request ever reached the command.
class StopOnlyCommands final : public testing::UnusedCommands {
  public:
    int stops = 0;
    Result<nlohmann::json> stop_reminder_voice() override {
        ++stops;
        return nlohmann::json(nullptr);
    }
};

// Members are built in declaration order: dispatcher needs commands, tasks and loop, channel needs
// dispatcher, and view and key come last because they read from both.
struct Wire : ::testing::Test {
    StopOnlyCommands commands;
    NoTasks tasks;
    NoLoop loop;
    Dispatcher dispatcher{commands, tasks, loop, InvokeKey::from_bytes({4, 5, 6})};
    DispatcherPageChannel channel{dispatcher};
    // Registers kPage as this view's page, with a script sink that discards every script.
    WebViewId view = channel.add_web_view(kPage, [](const std::string&) {});
    std::string key = dispatcher.invoke_key().text();

    // The answer is captured through the callback. nullopt means the channel gave no answer before
    // returning.
    std::optional<WireAnswer> post(PostedCommand command) {
        std::optional<WireAnswer> answer;
        channel.receive_post(std::move(command), [&](WireAnswer a) { answer = std::move(a); });
        return answer;
    }
    // uri is the address the transport reports for the message, and view names the web view it
    // came from.
    std::optional<WireAnswer> message(std::optional<std::string> text, std::string_view uri) {
        std::optional<WireAnswer> answer;
        channel.receive_message(std::move(text), uri, view,
                                [&](WireAnswer a) { answer = std::move(a); });
        return answer;
    }
};

// The ASSERT returns only from this helper when no answer came; ok and json are then left
// unchecked.
void expect_answer(const std::optional<WireAnswer>& answer, bool ok, const std::string& json) {
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, ok);
    EXPECT_EQ(answer->json, json);
}

// Each refusal answers a JSON string. For undecodable_command the encoded name is put into the
// text with its quote escaped, and the byte 0xff comes back as U+FFFD, encoded as EF BF BD.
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

// A post answers the command's bare value, here null, and carries ok beside it rather than inside
// the JSON.
TEST_F(Wire, APostAnswersTheValueAloneAndOkBesideIt) {
    expect_answer(post({"stop_reminder_voice", "application/json", "{}", key, kPage, view}), true,
                  "null");
    expect_answer(post({"stop_reminder_voice", "application/json", "{}", "", kPage, view}), false,
                  R"("Invalid invoke key")");
    expect_answer(post({"stop_reminder_voice", "application/json", "{}", key,
                        "https://elsewhere.example", view}),
                  false, R"("Requests from this origin are not allowed")");
}

// A message wraps ok and value in one object. The first uri passes because it lies under kPage.
TEST_F(Wire, AMessageAnswersOkAndValueTogetherWithTheViewsPageAsItsOrigin) {
    const std::string stop = R"({"cmd":"stop_reminder_voice","invokeKey":")" + key + "\"}";
    expect_answer(message(stop, "kinetta://localhost/index.html"), true,
                  R"({"ok":true,"value":null})");
    expect_answer(message(stop, "https://elsewhere.example/"), false,
                  R"({"ok":false,"value":"Requests from this origin are not allowed"})");
    // A missing text and a truncated object get the same refusal text.
    expect_answer(message(std::nullopt, kPage), false,
                  R"({"ok":false,"value":"Command arguments are not valid JSON"})");
    expect_answer(message("{\"cmd\":", kPage), false,
                  R"({"ok":false,"value":"Command arguments are not valid JSON"})");
    // The oversized refusal needs no input: the channel builds it from nothing.
    expect_answer(channel.refuse_oversized_message(), false,
                  R"({"ok":false,"value":"Command arguments are too large"})");
}

// Builds a message envelope with callback 1 and error 2. The payload is spliced in unquoted, so it
// must already be JSON text.
std::string message_text(std::string_view command, std::string_view key, std::string_view payload,
                         bool raw = false) {
    return R"({"cmd":")" + std::string(command) + R"(","callback":1,"error":2,"payload":)" +
           std::string(payload) + R"(,"raw":)" + (raw ? "true" : "false") + R"(,"invokeKey":")" +
           std::string(key) + "\"}";
}

// text is spliced in without escaping, so it must hold no quote or backslash.
std::string refused_message(const std::string& text) {
    return R"({"ok":false,"value":")" + text + "\"}";
}

// A message is measured, and its origin and key checked, before its
// arguments are read: one that fails is answered from its envelope alone,
// or from its size alone when it is over the limit a posted body has.
TEST_F(Wire, AMessageIsRefusedBeforeItsArgumentsAreRead) {
    // The payload alone is 37 bytes under kMaxRequestBytes (limit + 1 - 40, plus two quotes), but
    // the envelope around it adds far more than 40, so the whole message is over the limit.
    const std::string over_limit(kMaxRequestBytes + 1 - 40, 'x');
    const std::string big_text = "\"" + over_limit + "\"";
    // 200 levels of nested arrays, well under the size limit.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const std::string too_large = refused_message("Command arguments are too large");
    const std::string no_key = refused_message("Invalid invoke key");
    const struct {
        std::string text;
        std::string uri;
        std::string json;
    } cases[] = {
        {message_text("stop_reminder_voice", key, big_text), kPage, too_large},
        {message_text("stop_reminder_voice", "wrong", big_text), kPage, too_large},
        {std::string(kMaxRequestBytes + 1, '{'), kPage, too_large},
        {message_text("stop_reminder_voice", "wrong", "[256]", true), kPage, no_key},
        {message_text("stop_reminder_voice", "", deep), kPage, no_key},
        {message_text("stop_reminder_voice", key, "[256]", true), "https://elsewhere.example/",
         refused_message("Requests from this origin are not allowed")},
    };
    // The cases show the order of checks. Size comes before the key (the wrong-key big message is
    // still too large) and before parsing (the 1 + limit braces). The key comes before the
    // arguments (deep with no key).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        expect_answer(message(c.text, c.uri), false, c.json);
    }
    // No refused message reached the command.
    EXPECT_EQ(commands.stops, 0);

    // Under the limit, with the key, the same arguments reach the command.
    expect_answer(message(message_text("stop_reminder_voice", key, deep), kPage), true,
                  R"({"ok":true,"value":null})");
    // The same deep arguments do not stop stop_reminder_voice once the key is right.
    EXPECT_EQ(commands.stops, 1);
}

// Listener and event ids are whole numbers the page can hold exactly: a
// fraction, or a number past 2^53 - 1, is refused with the channel's text,
// the same on either transport.
TEST_F(Wire, ListenerIdsWithAFractionOrBeyondTheSafeRangeAreRefused) {
    const std::string listen = "plugin:event|listen";
    const std::string unlisten = "plugin:event|unlisten";
    // found is the number as the dispatcher prints it. Integers past the exact range print as
    // doubles: 9007199254740993 cannot be held as a double and prints as 9.007199254740992e+15.
    auto refused = [](const std::string& command, const std::string& key,
                      const std::string& found) {
        return "\"invalid args `" + key + "` for command `" + command + "`: invalid type: number " +
               found + ", expected a whole number\"";
    };
    const struct {
        std::string command;
        std::string arguments;
        bool ok;
        std::string json;
    } cases[] = {
        {listen, R"({"event":"e","handler":1.5})", false, refused(listen, "handler", "1.5")},
        {listen, R"({"event":"e","handler":4294967295.5})", false,
         refused(listen, "handler", "4294967295.5")},
        {listen, R"({"event":"e","handler":9007199254740992})", false,
         refused(listen, "handler", "9.007199254740992e+15")},
        {unlisten, R"({"event":"e","eventId":1.5})", false, refused(unlisten, "eventId", "1.5")},
        {unlisten, R"({"event":"e","eventId":0.000001})", false,
         refused(unlisten, "eventId", "1e-06")},
        {unlisten, R"({"event":"e","eventId":9007199254740992})", false,
         refused(unlisten, "eventId", "9.007199254740992e+15")},
        {unlisten, R"({"event":"e","eventId":9007199254740993})", false,
         refused(unlisten, "eventId", "9.007199254740992e+15")},
        {unlisten, R"({"event":"e","eventId":18446744073709551616})", false,
         refused(unlisten, "eventId", "1.8446744073709552e+19")},
        {unlisten, R"({"event":"e","eventId":1e300})", false,
         refused(unlisten, "eventId", "1e+300")},
        {unlisten, R"({"event":"e","eventId":9007199254740991})", true, "null"},
    };
    // Each case goes through both transports and must give the same ok and the same value. The
    // message form wraps that value in {"ok":...,"value":...}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Starting each transport from a fresh page means the accepted listen case is checked
        // against the same empty page both times.
        dispatcher.page_loaded(view);  // a fresh page, with no listener yet
        expect_answer(post({c.command, "application/json", c.arguments, key, kPage, view}), c.ok,
                      c.json);
        dispatcher.page_loaded(view);
        expect_answer(
            message(message_text(c.command, key, c.arguments), kPage), c.ok,
            R"({"ok":)" + std::string(c.ok ? "true" : "false") + R"(,"value":)" + c.json + "}");
    }
}

}  // namespace
}  // namespace kinetta
