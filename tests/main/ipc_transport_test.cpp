// What the transports hand to the dispatcher: bodies and channel messages
// parsed or refused, origins, and the per-run invoke key.

#include <gtest/gtest.h>

#include <string>

#include "main/invoke_key.h"
#include "main/ipc_channel_message.h"
#include "main/ipc_origin.h"
#include "main/ipc_payload.h"
#include "main/page_scripts.h"

namespace kinetta {
namespace {

using Json = nlohmann::json;

// The refusal texts that the tests expect on every unreadable payload or refused message.
constexpr const char* kNotJson = "Command arguments are not valid JSON";
constexpr const char* kTooLarge = "Command arguments are too large";

// Builds depth nested empty arrays, e.g. nested(2) is "[[]]", valid JSON whose nesting is exactly
// depth.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(RequestBody, JsonBodiesAreParsedAndOthersStayBytes) {
    // A JSON content type yields parsed JSON, and a charset parameter still counts as JSON. Any
    // other type keeps the body as raw bytes, even a NUL or a byte that is not UTF-8.
    auto object = parse_command_payload("application/json", R"({"title":"Up","n":2})");
    EXPECT_EQ(std::get<Json>(object), (Json{{"title", "Up"}, {"n", 2}}));

    auto with_charset = parse_command_payload("application/json; charset=UTF-8", "null");
    EXPECT_EQ(std::get<Json>(with_charset), Json(nullptr));

    auto bytes = parse_command_payload("application/octet-stream", std::string("\x00\xff{", 3));
    EXPECT_EQ(std::get<RawBytes>(bytes), (RawBytes{0x00, 0xff, '{'}));
}

// Not refused here: the command decides, since one that reads no argument
// still runs.
TEST(RequestBody, MalformedOversizedAndDeeplyNestedBodiesStayUnread) {
    // The limit's worth of letters plus two quotes: well-formed JSON that is refused only for its
    // size.
    const std::string big_string = "\"" + std::string(kMaxRequestBytes, 'a') + "\"";
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"application/json", "", kNotJson},
        {"application/json", "{\"title\":", kNotJson},
        {"application/json", "{'title':1}", kNotJson},
        {"application/json", "{\"a\":1} trailing", kNotJson},
        {"application/json", "\"\xff\xfe\"", kNotJson},
        {"application/json", nested(kMaxJsonDepth + 1), kNotJson},
        {"application/json", nested(200000), kNotJson},
        {"application/json", big_string, kTooLarge},
        {"application/octet-stream", std::string(kMaxRequestBytes + 1, 'x'), kTooLarge},
    };
    for (const auto& [type, body, text] : cases) {
        SCOPED_TRACE(body.substr(0, 40));
        const auto parsed = parse_command_payload(type, body);
        ASSERT_TRUE(std::holds_alternative<UnreadablePayload>(parsed));
        EXPECT_EQ(std::get<UnreadablePayload>(parsed).reason, text);
    }
    // One level below the depth limit the body still parses, so the limit, not nesting as such,
    // causes the refusal above.
    EXPECT_TRUE(std::holds_alternative<Json>(
        parse_command_payload("application/json", nested(kMaxJsonDepth - 1))));
}

struct ReadMessage {
    ChannelEnvelope envelope;
    CommandPayload payload;
};

// Both steps, as the channel takes them.
Result<ReadMessage> read_message(std::string_view text) {
    // The envelope's error comes before the payload is tried. Only a failing Result stops it; an
    // UnreadablePayload value still comes through as a message.
    auto envelope = read_channel_envelope(text);
    if (!envelope) return make_error(envelope.error());
    auto payload = read_channel_payload(text);
    if (!payload) return make_error(payload.error());
    return ReadMessage{std::move(envelope).value(), std::move(payload).value()};
}

TEST(ChannelMessage, CarriesCommandPayloadAndKey) {
    auto message = read_message(
        R"({"cmd":"schedule_reminder","callback":1,"error":2,"payload":{"title":"Up"},"raw":false,"invokeKey":"k"})");
    ASSERT_TRUE(message.ok());
    EXPECT_EQ(message.value().envelope.command, "schedule_reminder");
    EXPECT_EQ(message.value().envelope.invoke_key, "k");
    EXPECT_EQ(std::get<Json>(message.value().payload), (Json{{"title", "Up"}}));

    // With raw true the payload array becomes bytes, and a missing invokeKey gives an empty key. A
    // missing payload gives an empty object.
    auto raw = read_message(R"({"cmd":"c","payload":[0,255,7],"raw":true})");
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(std::get<RawBytes>(raw.value().payload), (RawBytes{0, 255, 7}));
    EXPECT_EQ(raw.value().envelope.invoke_key, "");

    auto no_payload = read_message(R"({"cmd":"c"})");
    ASSERT_TRUE(no_payload.ok());
    EXPECT_EQ(std::get<Json>(no_payload.value().payload), Json::object());
}

TEST(ChannelMessage, MalformedMessagesAreRefused) {
    // Each gets the not-JSON text: not an object, cmd missing or not a string, truncated, raw
    // bytes outside 0 to 255 or not an array, a lone surrogate, or nesting past the limit inside
    // cmd.
    for (const std::string& text : std::vector<std::string>{
             "", "[]", "{\"cmd\":1}", "{\"payload\":{}}",
             "{\"cmd\":", R"({"cmd":"c","payload":[256],"raw":true})",
             R"({"cmd":"c","payload":{"a":1},"raw":true})",
             R"({"cmd":"c","payload":[-1],"raw":true})", R"({"cmd":"c","payload":"\ud800"})",
             "{\"cmd\":" + nested(kMaxJsonDepth + 1) + "}"}) {
        SCOPED_TRACE(text);
        auto parsed = read_message(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), kNotJson);
    }
}

// Over the limit a posted body has, a message is not read at all: what it
// would say, had it been read, makes no difference.
TEST(ChannelMessage, OverTheLimitIsRefusedUnread) {
    // Size is checked on the whole message before any field is read, so oversize in payload, in an
    // unknown field or from nesting alone all give the size error.
    const std::string big = "\"" + std::string(kMaxRequestBytes, 'a') + "\"";
    for (const std::string& text : std::vector<std::string>{
             R"({"cmd":"stop_reminder_voice","invokeKey":"k","payload":)" + big + "}",
             R"({"cmd":"stop_reminder_voice","payload":{"a":)" + big + R"(},"invokeKey":"k"})",
             R"({"cmd":"stop_reminder_voice","invokeKey":"k","options":)" + big + "}",
             std::string(kMaxRequestBytes + 1, '{'),
             "{\"cmd\":" + nested(kMaxRequestBytes) + "}"}) {
        SCOPED_TRACE(text.substr(0, 60));
        auto envelope = read_channel_envelope(text);
        ASSERT_FALSE(envelope.ok());
        EXPECT_EQ(envelope.error(), kTooLarge);
    }
    const std::string header = R"({"cmd":"stop_reminder_voice","invokeKey":"k","payload":")";
    // Subtracting the header and the two closing bytes, quote and brace, makes the message exactly
    // the limit, which must still be read.
    const std::string at_limit =
        header + std::string(kMaxRequestBytes - header.size() - 2, 'a') + "\"}";
    ASSERT_EQ(at_limit.size(), kMaxRequestBytes);
    auto envelope = read_channel_envelope(at_limit);
    ASSERT_TRUE(envelope.ok()) << envelope.error();
    EXPECT_EQ(envelope.value().command, "stop_reminder_voice");
}

TEST(ChannelMessage, ArgumentsTooDeepStayUnreadButTheCommandArrives) {
    // Nesting far past the depth limit, but only inside payload, leaves the envelope readable; the
    // payload comes back as a value, not an error.
    auto parsed = read_message(R"({"cmd":"stop_reminder_voice","invokeKey":"k","payload":)" +
                               nested(200000) + "}");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().envelope.command, "stop_reminder_voice");
    EXPECT_EQ(parsed.value().envelope.invoke_key, "k");
    ASSERT_TRUE(std::holds_alternative<UnreadablePayload>(parsed.value().payload));
    EXPECT_EQ(std::get<UnreadablePayload>(parsed.value().payload).reason, kNotJson);
}

TEST(RequestOrigin, IsSchemeAndAuthorityOfTheAddress) {
    // Scheme plus authority with port, dropping path, query and fragment; an address with no
    // authority, or an empty one, gives an empty origin.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kinetta://localhost/index.html", "kinetta://localhost"},
        {"kinetta://localhost", "kinetta://localhost"},
        {"kinetta://localhost?x=1", "kinetta://localhost"},
        {"http://127.0.0.1:9099/path#frag", "http://127.0.0.1:9099"},
        {"about:blank", ""},
        {"kinetta:///index.html", ""},
        {"", ""},
    };
    for (const auto& [uri, origin] : cases) EXPECT_EQ(origin_of_uri(uri), origin) << uri;
}

// Byte i is i*17 cut to eight bits, so byte 15 is 255; when failing, fill returns its fixed error.
class FixedRandom final : public RandomSource {
  public:
    explicit FixedRandom(bool fails) : fails_(fails) {}
    Status fill(std::span<std::uint8_t> out) override {
        if (fails_) return make_error("no entropy (os error 5)");
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 17);
        return ok_status();
    }

  private:
    bool fails_;
};

TEST(InvokeKey, IsTwentyZ85CharactersOfSixteenRandomBytes) {
    // Each four bytes become five characters, so eight give ten and sixteen give twenty.
    const std::uint8_t hello_world[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello_world, sizeof hello_world), "HelloWorld");

    FixedRandom random(false);
    auto key = InvokeKey::generate(random);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key.value().text().size(), 20u);
    // matches accepts only the full key text; a prefix or an empty string is refused.
    EXPECT_TRUE(key.value().matches(key.value().text()));
    EXPECT_FALSE(key.value().matches(key.value().text().substr(0, 19)));
    EXPECT_FALSE(key.value().matches(""));

    FixedRandom broken(true);
    auto failed = InvokeKey::generate(broken);
    ASSERT_FALSE(failed.ok());
    // generate passes the source's error text on unchanged.
    EXPECT_EQ(failed.error(), "no entropy (os error 5)");
}

TEST(PageScripts, BridgeComesFirstAndCarriesTheKeyAsJson) {
    // The key holds a quote and a closing script tag, and the bridge embeds it as a JSON string
    // with the quote escaped. The notification script carries no key.
    const auto scripts = page_scripts({"ab\"c</script>", "ipc://localhost"});
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].find("hostBridge"), std::string::npos);
    EXPECT_NE(scripts[0].find(R"("invokeKey":"ab\"c</script>")"), std::string::npos);
    EXPECT_NE(scripts[0].find(R"("ipcOrigin":"ipc://localhost")"), std::string::npos);
    EXPECT_NE(scripts[1].find("Notification"), std::string::npos);
    EXPECT_EQ(scripts[1].find("invokeKey\":"), std::string::npos);
}

}  // namespace
}  // namespace kinetta
