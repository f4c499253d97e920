/*
 * Checks the text encoders the sign-in builds on against fixed inputs: base64url in both
 * directions, the S256 code challenge, form serialization and parsing, and the authorization
 * address. Decoding must reject padding, the standard alphabet, spaces, impossible lengths and
 * non-zero leftover bits. Parsing must keep pair order, repeated keys and malformed escapes.
 */
#include <gtest/gtest.h>

#include "google_auth/authorization_address.h"
#include "google_auth/base64url.h"
#include "google_auth/code_challenge.h"
#include "google_auth/form_urlencoded.h"

namespace kinetta {
namespace {

std::string encode(const std::string& text) {
    return encode_base64url(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Base64url, EncodesWithTheUrlAlphabetAndNoPadding) {
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("f"), "Zg");
    EXPECT_EQ(encode("fo"), "Zm8");
    EXPECT_EQ(encode("foo"), "Zm9v");
    EXPECT_EQ(encode("\xfb\xff\xbf"), "-_-_");
    // 32 bytes are 256 bits, which need 43 six-bit characters when there is no padding.
    EXPECT_EQ(encode(std::string(32, '\xff')).size(), 43u);
}

TEST(Base64url, DecodesStrictly) {
    struct Case {
        std::string text;
        std::optional<std::string> decoded;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zm9v", "foo"},
        {"-_-_", "\xfb\xff\xbf"},
        {"Zg==", std::nullopt},   // padding
        {"Zm9v=", std::nullopt},  // padding after a whole group
        {"Zm+v", std::nullopt},   // standard alphabet
        {"Zm/v", std::nullopt},
        {"Zm9 v", std::nullopt},
        {"Zm9vY", std::nullopt},  // a single character left in the last group
        {"Zh", std::nullopt},     // low bits of the last character not zero
        {"Zm9", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_base64url(c.text), c.decoded) << c.text;
    }
}

TEST(CodeChallenge, IsTheS256OfTheVerifier) {
    // The worked example of the PKCE standard.
    EXPECT_EQ(code_challenge_for("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(FormUrlencoded, SerializesLikeBrowsers) {
    const FormPairs pairs = {{"a b", "x*y-z._~!'()"},
                             {"redirect_uri", "http://127.0.0.1:5/"},
                             {"é", "€"},
                             {"empty", ""}};
    EXPECT_EQ(serialize_form(pairs),
              "a+b=x*y-z._%7E%21%27%28%29&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2F"
              "&%C3%A9=%E2%82%AC&empty=");
}

TEST(FormUrlencoded, ParsesPairsInOrderWithRepeats) {
    // Covers an empty segment, which is skipped, a key with no '=', '+' next to %2B, malformed
    // escapes kept as written, an empty key, and %FF. Because %FF is not valid UTF-8, it becomes
    // the UTF-8 replacement character.
    const FormPairs parsed = parse_form("a=1&&b&a=%32+%2B&c=%zz%4&=v&d=%FF");
    const FormPairs expected = {{"a", "1"},     {"b", ""}, {"a", "2 +"},
                                {"c", "%zz%4"}, {"", "v"}, {"d", "\xEF\xBF\xBD"}};
    EXPECT_EQ(parsed, expected);
    EXPECT_EQ(query_values(parsed, "a"), (std::vector<std::string>{"1", "2 +"}));
    // Key lookup is case-sensitive, so "A" finds nothing.
    EXPECT_EQ(query_values(parsed, "A"), std::vector<std::string>{});
}

TEST(AuthorizationAddress, HasTheNinePairsInOrder) {
    const std::string address = authorization_address(
        "https://accounts.google.com/o/oauth2/v2/auth",
        AuthorizationRequest{"id.apps", "http://127.0.0.1:4321/", "S", "N", "C"});
    EXPECT_EQ(address,
              "https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4321%2F&response_type=code"
              "&scope=openid+email+profile&state=S&nonce=N&code_challenge=C"
              "&code_challenge_method=S256&prompt=select_account");
}

}  // namespace
}  // namespace kinetta
