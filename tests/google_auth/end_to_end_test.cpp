// The whole sign-in over real sockets and real TLS: the fake browser answers
// the loopback callback, a local HTTPS endpoint plays Google's token service.

#include <gtest/gtest.h>

#include "google_auth/code_challenge.h"
#include "google_auth/fake_browser.h"
#include "google_auth/form_urlencoded.h"
#include "google_auth/google_sign_in.h"
#include "google_auth/local_token_endpoint.h"
#include "google_auth/sign_in_fakes.h"
#include "support/fake_clock.h"

namespace kinetta {
namespace {

using testing::FakeBrowser;
using testing::LocalTokenEndpoint;
using testing::OpenedAddress;
using testing::TokenReply;
using testing::TokenRequest;

// Expiry times are set 600 seconds past this, and FakeClock takes milliseconds.
constexpr std::uint64_t now_seconds = 1'800'000'000;

// Echoes the state from the opened address; the code "4%2F0AeaYSHB" should reach the token request
// decoded as "4/0AeaYSHB", and the extra scope parameter is ignored.
testing::Visit callback_with_code() {
    return testing::Visit{[](const OpenedAddress& a) {
        return testing::callback_get(
            a, "state=" + a.values.at("state") + "&code=4%2F0AeaYSHB&scope=email+openid");
    }};
}

TEST(GoogleSignInEndToEnd, ReturnsTheTokenFromTheTokenEndpoint) {
    FakeBrowser browser({callback_with_code()});
    std::string issued;
    std::string verifier;
    // Captures the code_verifier from the form body so the test can check it against the challenge
    // sent to the browser.
    LocalTokenEndpoint endpoint([&](const TokenRequest& request) {
        const FormPairs form = parse_form(request.body);
        verifier = query_values(form, "code_verifier").at(0);
        issued = testing::valid_id_token(browser.opened()->values.at("nonce"), now_seconds + 600);
        return TokenReply{200, "{\"id_token\":\"" + issued + "\",\"expires_in\":3599}"};
    });
    auto https = make_routed_https_client(endpoint.routing());
    auto random = make_random_source();
    testing::FakeClock clock(now_seconds * 1000);
    testing::CountingWindow window;
    GoogleSignIn command(testing::test_settings(endpoint.url()),
                         GoogleSignInServices{*random, browser, *https, clock, window});

    const Result<std::string> result = command.google_sign_in();

    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), issued);
    EXPECT_EQ(window.shows, 1);
    // Exactly one token request is made. code_challenge_for(verifier) must equal the
    // code_challenge in the authorization address, which ties the verifier to the challenge.
    ASSERT_EQ(endpoint.requests().size(), 1u);
    const FormPairs form = parse_form(endpoint.requests()[0].body);
    EXPECT_EQ(query_values(form, "code"), std::vector<std::string>{"4/0AeaYSHB"});
    EXPECT_EQ(code_challenge_for(verifier), browser.opened()->values.at("code_challenge"));
    EXPECT_EQ(query_values(form, "client_secret"),
              std::vector<std::string>{testing::test_client_secret});
}

// The endpoint never replies. The sign-in must still fail with the timeout message after its
// single request, and the window is still shown once.
TEST(GoogleSignInEndToEnd, TheLimitCoversASlowTokenEndpoint) {
    FakeBrowser browser({callback_with_code()});
    LocalTokenEndpoint endpoint([](const TokenRequest&) {
        TokenReply reply;
        reply.stall = true;
        return reply;
    });
    auto https = make_routed_https_client(endpoint.routing());
    auto random = make_random_source();
    testing::FakeClock clock(now_seconds * 1000);
    testing::CountingWindow window;
    GoogleSignInSettings settings = testing::test_settings(endpoint.url());
    // A 1,500 ms limit bounds how long google_sign_in waits on the stalled token reply.
    settings.time_limit = std::chrono::milliseconds(1500);
    GoogleSignIn command(settings, GoogleSignInServices{*random, browser, *https, clock, window});

    const Result<std::string> result = command.google_sign_in();

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Google sign-in timed out. Please try again.");
    EXPECT_EQ(endpoint.requests().size(), 1u);
    EXPECT_EQ(window.shows, 1);
}

}  // namespace
}  // namespace kinetta
