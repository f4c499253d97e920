/*
 * Tests check_id_token against hand-built tokens. payload_with produces a payload whose four
 * checked claims (aud, nonce, iss, exp) are right, then replaces or removes one of them. passes()
 * checks that payload against a fake clock set within the second now_seconds. The cases pin down
 * the exact JSON form each claim must take, how the token is split into segments, and how expiry
 * is compared with the clock.
 */
#include "google_auth/id_token_check.h"

#include <gtest/gtest.h>

#include "google_auth/sign_in_fakes.h"
#include "support/fake_clock.h"

namespace kinetta {
namespace {

using testing::base64url_of;
using testing::id_token_with_payload;
using testing::test_client_id;

constexpr std::uint64_t now_seconds = 1'700'000'000;
const std::string nonce = "n-0S6_WzA2Mj";

// By default the clock sits on the last millisecond of now_seconds, so an exp of now_seconds + 1
// is only just in the future.
bool passes(const std::string& token, std::uint64_t clock_ms = now_seconds * 1000 + 999) {
    testing::FakeClock clock(clock_ms);
    return check_id_token(token, IdTokenExpectations{test_client_id, nonce, "accounts.google.com"},
                          clock);
}

// A payload with the four claims right, then one claim replaced by raw JSON.
std::string payload_with(const std::string& claim, const std::string& raw_value) {
    // std::map orders the claims, so the JSON always comes out as sub, aud, exp, iss, nonce.
    std::map<std::string, std::string> claims = {
        {"aud", "\"" + std::string(test_client_id) + "\""},
        {"nonce", "\"" + nonce + "\""},
        {"iss", "\"accounts.google.com\""},
        {"exp", std::to_string(now_seconds + 1)},
    };
    // An empty raw value removes the claim. For example, payload_with("exp", "") gives
    // {"sub":"1","aud":...,"iss":...,"nonce":...}.
    if (raw_value.empty()) {
        claims.erase(claim);
    } else {
        claims[claim] = raw_value;
    }
    std::string json = "{\"sub\":\"1\"";
    for (const auto& [name, value] : claims) json += ",\"" + name + "\":" + value;
    return json + "}";
}

TEST(IdTokenCheck, TestsTheFourClaimsExactly) {
    struct Case {
        const char* claim;
        std::string raw_value;  // empty: claim left out
        bool passes;
    };
    const std::string client = test_client_id;
    const std::vector<Case> cases = {
        {"aud", "\"" + client + "\"", true},
        {"aud", "[\"" + client + "\"]", false},
        {"aud", "\"" + client + " \"", false},
        {"aud", "", false},
        {"nonce", "\"n-0S6_WzA2Mj\"", true},
        {"nonce", "\"N-0S6_WzA2Mj\"", false},
        {"nonce", "null", false},
        {"nonce", "", false},
        {"iss", "\"accounts.google.com\"", true},
        {"iss", "\"https://accounts.google.com\"", true},
        {"iss", "\"Accounts.google.com\"", false},
        {"iss", "\"https://Accounts.Google.com\"", false},
        {"iss", "\"http://accounts.google.com\"", false},
        {"iss", "\"https://accounts.google.com/\"", false},
        {"iss", "", false},
        {"exp", std::to_string(now_seconds + 1), true},
        {"exp", std::to_string(now_seconds), false},
        {"exp", std::to_string(now_seconds - 1), false},
        {"exp", "18446744073709551615", true},
        {"exp", "18446744073709551616", false},
        {"exp", "\"" + std::to_string(now_seconds + 60) + "\"", false},
        {"exp", std::to_string(now_seconds + 60) + ".0", false},
        {"exp", std::to_string(now_seconds + 60) + ".5", false},
        {"exp", "1.8e9", false},
        {"exp", "-1", false},
        {"exp", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(passes(id_token_with_payload(payload_with(c.claim, c.raw_value))), c.passes)
            << c.claim << " = " << c.raw_value;
    }
}

// Only the second dot-separated segment is decoded, so a damaged header or signature, or none at
// all, still passes. That segment must be unpadded base64url holding exactly one JSON object with
// nothing after it.
TEST(IdTokenCheck, ReadsThePayloadSegmentOnly) {
    const std::string header = base64url_of(R"({"alg":"RS256"})");
    const std::string payload =
        base64url_of(payload_with("aud", "\"" + std::string(test_client_id) + "\""));
    struct Case {
        const char* name;
        std::string token;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"three segments", header + "." + payload + ".c2ln", true},
        {"no signature segment", header + "." + payload, true},
        {"damaged signature", header + "." + payload + ".@@ not base64 @@", true},
        {"damaged header", "%%%." + payload + ".c2ln", true},
        {"no dot at all", payload, false},
        {"empty payload", header + "..c2ln", false},
        {"payload padded with =", header + "." + payload + "==.c2ln", false},
        {"payload in the standard alphabet", header + "." + payload + "+.c2ln", false},
        {"payload not JSON", header + "." + base64url_of("{\"aud\":") + ".c2ln", false},
        {"payload followed by more JSON",
         header + "." + base64url_of(payload_with("nonce", "\"" + nonce + "\"") + "{}") + ".c2ln",
         false},
        {"payload an array", header + "." + base64url_of("[1]") + ".c2ln", false},
    };
    for (const Case& c : cases) EXPECT_EQ(passes(c.token), c.passes) << c.name;
}

// The clock is taken in whole seconds. At now_seconds*1000 and at +999 ms the current second
// equals exp and fails. One millisecond earlier the second is now_seconds − 1, which is below exp,
// so it passes.
TEST(IdTokenCheck, ExpiryIsComparedWithTheWholeCurrentSecond) {
    const std::string expires =
        id_token_with_payload(payload_with("exp", std::to_string(now_seconds)));
    EXPECT_FALSE(passes(expires, now_seconds * 1000));
    EXPECT_FALSE(passes(expires, now_seconds * 1000 + 999));
    EXPECT_TRUE(passes(expires, now_seconds * 1000 - 1));
}

}  // namespace
}  // namespace kinetta
