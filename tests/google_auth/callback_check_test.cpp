/*
 * Tests three parts of the Google sign-in. check_callback is run over raw HTTP request texts,
 * is_loopback_peer over socket addresses, and the build settings are checked for their fixed
 * limits and HTTPS endpoints.
 */
#include "google_auth/callback_check.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "google_auth/loopback_listener.h"
#include "google_sign_in_build_values.h"

namespace kinetta {
namespace {

using Kind = CallbackOutcome::Kind;

constexpr std::uint16_t port = 49152;
// The state is 43 characters, so "state=" + state is 49. The 8,192-byte case therefore pads with
// 8192 - 2 - 49 - 14 = 8127 'x' characters, the 2 and 14 being "/?" and "&code=abc&pad=".
const std::string state = "Yq3cM9kT2vW7xZ1bN4pR6sD8fG0hJ5lA-_eUiOoPaSd";

// Builds a GET request with the default Host line; cases pass their own Host line to vary it.
std::string get(const std::string& target, const std::string& host_line = "Host: 127.0.0.1:49152") {
    return "GET " + target + " HTTP/1.1\r\n" + host_line + "\r\nAccept: */*\r\n\r\n";
}

// code defaults to empty, so every non-code case also expects an empty code.
struct Case {
    const char* name;
    std::string request;
    Kind kind;
    std::string code = {};
};

// From the table: state must appear exactly once under a key that decodes to "state", matching
// case-sensitively. A single error outranks a code, but two errors let the code through. Exactly
// one non-empty code is needed. The target must be "/" plus a query. Host must match the port,
// with a case-insensitive name and a trimmed value. Only GET passes, and bytes after the blank
// line are ignored. An undecodable code byte becomes U+FFFD.
TEST(CallbackCheck, JudgesEachRequestAsTheFlowNeeds) {
    const std::string s = "state=" + state;
    const std::vector<Case> cases = {
        {"code with the right state", get("/?" + s + "&code=4/0Ab"), Kind::code, "4/0Ab"},
        {"code decoded from the query", get("/?code=4%2F0A+b%3D&" + s + "&scope=email"), Kind::code,
         "4/0A b="},
        {"invalid UTF-8 in the code", get("/?" + s + "&code=%FF"), Kind::code, "\xEF\xBF\xBD"},
        {"state missing", get("/?code=abc"), Kind::invalid},
        {"state wrong", get("/?state=other&code=abc"), Kind::invalid},
        {"state in other case", get("/?state=yq3cM9kT2vW7xZ1bN4pR6sD8fG0hJ5lA-_eUiOoPaSd&code=abc"),
         Kind::invalid},
        {"state repeated, both right", get("/?" + s + "&" + s + "&code=abc"), Kind::invalid},
        {"error without a state", get("/?error=x"), Kind::invalid},
        {"error with a wrong state", get("/?state=wrong&error=x"), Kind::invalid},
        {"error with the state repeated under a percent-encoded key",
         get("/?" + s + "&st%61te=" + state + "&error=x"), Kind::invalid},
        {"state under a percent-encoded key", get("/?st%61te=" + state + "&code=abc"), Kind::code,
         "abc"},
        {"error alone", get("/?" + s + "&error=access_denied"), Kind::error},
        {"error empty", get("/?" + s + "&error="), Kind::error},
        {"error without a value", get("/?" + s + "&error"), Kind::error},
        {"one error and a code", get("/?" + s + "&error=x&code=abc"), Kind::error},
        {"two errors and a code", get("/?" + s + "&error=x&error=y&code=abc"), Kind::code, "abc"},
        {"empty code", get("/?" + s + "&code="), Kind::invalid},
        {"neither code nor error", get("/?" + s), Kind::invalid},
        {"two codes", get("/?" + s + "&code=a&code=b"), Kind::invalid},
        {"code only in the fragment", get("/?" + s + "#&code=abc"), Kind::invalid},
        {"fragment after the code", get("/?" + s + "&code=abc#x"), Kind::code, "abc"},
        {"target is the root alone", get("/"), Kind::invalid},
        {"path before the query", get("/callback?" + s + "&code=abc"), Kind::invalid},
        {"no target", "GET\r\nHost: 127.0.0.1:49152\r\n\r\n", Kind::invalid},
        {"host is localhost", get("/?" + s + "&code=abc", "Host: localhost:49152"), Kind::invalid},
        {"host without port", get("/?" + s + "&code=abc", "Host: 127.0.0.1"), Kind::invalid},
        {"host with another port", get("/?" + s + "&code=abc", "Host: 127.0.0.1:49153"),
         Kind::invalid},
        {"no host line", "GET /?" + s + "&code=abc HTTP/1.1\r\n\r\n", Kind::invalid},
        {"host name in capitals, blanks around the value",
         get("/?" + s + "&code=abc", "HOST: \t127.0.0.1:49152  "), Kind::code, "abc"},
        {"blank before the colon", get("/?" + s + "&code=abc", "Host : 127.0.0.1:49152"),
         Kind::invalid},
        {"host line after the blank line",
         "GET /?" + s + "&code=abc HTTP/1.1\r\n\r\nHost: 127.0.0.1:49152", Kind::code, "abc"},
        {"POST", "POST /?" + s + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1:49152\r\n\r\n",
         Kind::invalid},
        {"HEAD", "HEAD /?" + s + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1:49152\r\n\r\n",
         Kind::invalid},
        {"lower-case get", "get /?" + s + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1:49152\r\n\r\n",
         Kind::invalid},
        {"bare line feeds and tabs",
         "GET\t/?" + s + "&code=abc\tHTTP/1.1\nHost: 127.0.0.1:49152\n\n", Kind::code, "abc"},
        {"no blank line at all", "GET /?" + s + "&code=abc HTTP/1.1\r\nHost: 127.0.0.1:49152",
         Kind::code, "abc"},
        {"target of 8,192 bytes",
         get("/?" + s + "&code=abc&pad=" + std::string(8192 - 2 - s.size() - 14, 'x')), Kind::code,
         "abc"},
        {"target of 8,193 bytes",
         get("/?" + s + "&code=abc&pad=" + std::string(8193 - 2 - s.size() - 14, 'x')),
         Kind::invalid},
        {"trailing control character dropped from the target", get("/?" + s + "&code=abc\x01"),
         Kind::code, "abc"},
        {"empty request", "", Kind::invalid},
    };
    for (const Case& c : cases) {
        // Every case is judged against the same port and state.
        const CallbackOutcome outcome = check_callback(c.request, port, state);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.code, c.code) << c.name;
    }
}

TEST(CallbackPeer, OnlyLoopbackAddressesMayCallBack) {
    struct Case {
        int family;
        const char* address;
        bool loopback;
    };
    const std::vector<Case> cases = {
        {AF_INET, "127.0.0.1", true},          {AF_INET, "127.255.3.9", true},
        {AF_INET, "128.0.0.1", false},         {AF_INET, "10.0.0.1", false},
        {AF_INET, "0.0.0.0", false},           {AF_INET6, "::1", true},
        {AF_INET6, "::ffff:127.0.0.1", false}, {AF_INET6, "::", false},
        {AF_INET6, "fe80::1", false},
    };
    for (const Case& c : cases) {
        // The storage starts zeroed and only the family and address are filled; the port stays 0.
        sockaddr_storage peer{};
        peer.ss_family = static_cast<sa_family_t>(c.family);
        void* bytes = c.family == AF_INET
                          ? static_cast<void*>(&reinterpret_cast<sockaddr_in&>(peer).sin_addr)
                          : static_cast<void*>(&reinterpret_cast<sockaddr_in6&>(peer).sin6_addr);
        // ASSERT stops the test on an unparsable literal, so is_loopback_peer never judges a
        // zeroed address.
        ASSERT_EQ(inet_pton(c.family, c.address, bytes), 1) << c.address;
        EXPECT_EQ(is_loopback_peer(peer), c.loopback) << c.address;
    }
}

TEST(GoogleSignInBuildSettings, UseTheFixedLimitsAndHttpsEndpoints) {
    const GoogleSignInSettings settings = google_sign_in_build_settings();
    EXPECT_EQ(settings.time_limit, std::chrono::seconds(180));
    EXPECT_EQ(settings.callback_read_limit, std::chrono::seconds(3));
    EXPECT_TRUE(settings.authorization_endpoint.starts_with("https://"));
    EXPECT_TRUE(settings.token_endpoint.starts_with("https://"));
    EXPECT_FALSE(settings.issuer_host.empty());
}

}  // namespace
}  // namespace kinetta
