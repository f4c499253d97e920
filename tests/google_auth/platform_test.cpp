// The Linux implementations behind the sign-in's platform interfaces.

#include <gtest/gtest.h>

#include <set>

#include "google_auth/local_token_endpoint.h"
#include "google_auth/loopback_sockets.h"
#include "google_auth/random_url_token.h"
#include "platform/browser_launcher.h"
#include "platform/https_client.h"
#include "platform/random_source.h"

namespace kinetta {
namespace {

using testing::LocalTokenEndpoint;
using testing::TokenReply;
using testing::TokenRequest;

TEST(RandomSource, GivesDistinctUrlTokens) {
    auto random = make_random_source();
    std::set<std::string> tokens;
    for (int i = 0; i < 64; ++i) {
        const Result<std::string> token = random_url_token(*random);
        ASSERT_TRUE(token.ok()) << token.error();
        // The token is 43 characters long, and every character must be from the base64url alphabet
        // with no padding.
        ASSERT_EQ(token.value().size(), 43u);
        EXPECT_EQ(token.value().find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        tokens.insert(token.value());
    }
    // All 64 tokens must differ from one another.
    EXPECT_EQ(tokens.size(), 64u);
}

// The scheme is made up, so the launcher is expected to report a failure rather than claim
// success.
TEST(BrowserLauncher, ReportsAnAddressNoProgramOpens) {
    auto launcher = make_browser_launcher();
    EXPECT_FALSE(launcher->open("kinetta-no-such-scheme-7f3a://sign-in").ok());
}

// Each post gets a deadline 30 seconds away.
HttpsFormPost post_to(const std::string& url) {
    return HttpsFormPost{url, "a=1", std::chrono::steady_clock::now() + std::chrono::seconds(30)};
}

// The default client trusts only the public roots, so the handshake with the throwaway CA's
// certificate fails and no request is ever read.
TEST(HttpsClient, VerifiesCertificatesAgainstThePublicRoots) {
    LocalTokenEndpoint endpoint([](const TokenRequest&) { return TokenReply{200, "{}"}; });
    auto https = make_https_client();

    const HttpsResponse response = https->post_form(
        post_to("https://127.0.0.1:" + std::to_string(endpoint.port()) + "/token"));

    EXPECT_EQ(response.outcome, HttpsResponse::Outcome::no_response);
    EXPECT_TRUE(endpoint.requests().empty());
}

// A plain http URL is refused before any connection, so the listener sees no contact at all.
TEST(HttpsClient, RefusesPlainHttp) {
    testing::SilentListener plain;
    auto https = make_https_client();

    const HttpsResponse response =
        https->post_form(post_to("http://127.0.0.1:" + std::to_string(plain.port()) + "/token"));

    EXPECT_EQ(response.outcome, HttpsResponse::Outcome::no_response);
    EXPECT_FALSE(plain.was_contacted());
}

// A 400 still counts as complete: the outcome reports the transport, and the status is passed back
// as it was received.
TEST(HttpsClient, AnswersStatusAndBodyOfATrustedServer) {
    LocalTokenEndpoint endpoint([](const TokenRequest&) { return TokenReply{400, "{\"e\":1}"}; });
    auto https = make_routed_https_client(endpoint.routing());

    const HttpsResponse response = https->post_form(post_to(endpoint.url()));

    EXPECT_EQ(response.outcome, HttpsResponse::Outcome::complete);
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(response.body, "{\"e\":1}");
}

// A body of exactly the limit arrives whole. One byte more gives body_incomplete, keeps the
// status, and discards the body.
TEST(HttpsClient, ReadsABodyUpToItsLimitAndNoFurther) {
    for (const std::size_t size : {https_response_body_limit, https_response_body_limit + 1}) {
        LocalTokenEndpoint endpoint([size](const TokenRequest&) {
            return TokenReply{200, std::string(size, 'x')};
        });
        auto https = make_routed_https_client(endpoint.routing());

        const HttpsResponse response = https->post_form(post_to(endpoint.url()));

        if (size <= https_response_body_limit) {
            EXPECT_EQ(response.outcome, HttpsResponse::Outcome::complete);
            EXPECT_EQ(response.body.size(), size);
        } else {
            EXPECT_EQ(response.outcome, HttpsResponse::Outcome::body_incomplete);
            EXPECT_EQ(response.status, 200);
            EXPECT_TRUE(response.body.empty());
        }
    }
}

}  // namespace
}  // namespace kinetta
