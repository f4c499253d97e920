/*
 * Runs exchange_authorization_code against a local HTTPS token endpoint, reached through a client
 * routed to it and trusting its throwaway CA. exchange_with fixes the clock, the settings and one
 * request, so each test only scripts the endpoint's replies and reads back the requests it
 * received. The tests cover the posted form, the error text for each kind of bad reply, redirect
 * limits and schemes, an unreachable endpoint, and a stalled endpoint that runs into the sign-in
 * limit.
 */
#include "google_auth/token_exchange.h"

#include <gtest/gtest.h>

#include "google_auth/local_token_endpoint.h"
#include "google_auth/loopback_sockets.h"
#include "google_auth/sign_in_fakes.h"
#include "support/fake_clock.h"

namespace kinetta {
namespace {

using testing::LocalTokenEndpoint;
using testing::TokenReply;
using testing::TokenRequest;

constexpr std::uint64_t now_seconds = 1'800'000'000;
const std::string nonce = "nonce-of-this-sign-in";

// The code holds a slash and a space so the posted body shows both escaped, as "4%2F0Ab+cd".
const TokenExchangeRequest exchange_request{"4/0Ab cd", "verifier-of-this-sign-in",
                                            "http://127.0.0.1:40404/", nonce};

Result<std::string> exchange_with(LocalTokenEndpoint& endpoint,
                                  std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    testing::FakeClock clock(now_seconds * 1000);
    auto https = make_routed_https_client(endpoint.routing());
    return exchange_authorization_code(testing::test_settings(endpoint.url()), exchange_request,
                                       *https, clock, SignInDeadline::after(limit));
}

TEST(TokenExchange, PostsTheSixFieldsInOrderAndReturnsTheTokenAsSent) {
    const std::string token = testing::valid_id_token(nonce, now_seconds + 3600);
    LocalTokenEndpoint endpoint([&](const TokenRequest&) {
        // Whitespace around the JSON and an extra access_token field must not stop the id_token
        // from being returned exactly as sent.
        return TokenReply{200, " \n{\"access_token\":\"ya29\",\"id_token\":\"" + token + "\"}\r\n"};
    });

    const Result<std::string> result = exchange_with(endpoint);

    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), token);
    const std::vector<TokenRequest> requests = endpoint.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/token");
    EXPECT_EQ(requests[0].content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body,
              "client_id=" + std::string(testing::test_client_id) +
                  "&code=4%2F0Ab+cd&code_verifier=verifier-of-this-sign-in"
                  "&grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A40404%2F"
                  "&client_secret=" +
                  testing::test_client_secret);
}

// A non-200 status fails even when the body holds a token. A body that is not exactly one JSON
// value is invalid. A value without a string id_token has no token. A token whose claims do not
// fit this sign-in, including one issued for nonce "other", gets the unexpected-response text.
TEST(TokenExchange, AnswersEachKindOfBadAnswerWithItsText) {
    const std::string good = testing::valid_id_token(nonce, now_seconds + 3600);
    // Unlike valid_id_token's payload, aud here is a one-element array and iss is a bare host.
    const std::string wrong_audience = testing::id_token_with_payload(
        R"({"aud":[")" + std::string(testing::test_client_id) +
        R"("],"nonce":"nonce-of-this-sign-in","iss":"accounts.google.com","exp":1800003600})");
    struct Case {
        TokenReply reply;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{400, R"({"error":"invalid_grant","error_description":"Bad Request"})"},
         "Google could not finish sign-in. Please try again."},
        {{500, "{\"id_token\":\"" + good + "\"}"},
         "Google could not finish sign-in. Please try again."},
        {{200, "<html>not json</html>"}, "Google returned an invalid response."},
        {{200, ""}, "Google returned an invalid response."},
        {{200, "{\"id_token\":\"" + good + "\"} {}"}, "Google returned an invalid response."},
        {{200, "{}"}, "Google did not return an identity token."},
        {{200, "[]"}, "Google did not return an identity token."},
        {{200, "\"" + good + "\""}, "Google did not return an identity token."},
        {{200, R"({"id_token":5})"}, "Google did not return an identity token."},
        {{200, R"({"id_token":null})"}, "Google did not return an identity token."},
        {{200, "{\"id_token\":\"" + wrong_audience + "\"}"},
         "Google returned an unexpected sign-in response. Please try again."},
        {{200, "{\"id_token\":\"" + testing::valid_id_token("other", now_seconds + 60) + "\"}"},
         "Google returned an unexpected sign-in response. Please try again."},
    };
    for (const Case& c : cases) {
        LocalTokenEndpoint endpoint([&](const TokenRequest&) { return c.reply; });
        const Result<std::string> result = exchange_with(endpoint);
        ASSERT_FALSE(result.ok()) << c.reply.body;
        EXPECT_EQ(result.error(), c.text) << c.reply.status << " " << c.reply.body;
    }
}

TEST(TokenExchange, FollowsUpToTenHttpsRedirects) {
    const std::string token = testing::valid_id_token(nonce, now_seconds + 3600);
    for (int redirects : {1, 10, 11}) {
        LocalTokenEndpoint endpoint([&](const TokenRequest& request) {
            // "/token" is hop 0 and "/hop/N" yields N through substr(5). Every hop below redirects
            // answers 307 to the next one, so redirects = 10 makes 11 requests and succeeds, while
            // 11 goes past the limit.
            const int hop = request.target == "/token" ? 0 : std::stoi(request.target.substr(5));
            if (hop < redirects) {
                return TokenReply{307, "",
                                  std::string("https://") + LocalTokenEndpoint::host + "/hop/" +
                                      std::to_string(hop + 1)};
            }
            return TokenReply{200, "{\"id_token\":\"" + token + "\"}"};
        });
        const Result<std::string> result = exchange_with(endpoint);
        const std::vector<TokenRequest> requests = endpoint.requests();
        if (redirects <= 10) {
            ASSERT_TRUE(result.ok()) << redirects << ": " << result.error();
            EXPECT_EQ(result.value(), token);
            // A 307 keeps the method and the form.
            EXPECT_EQ(requests.back().method, "POST");
            EXPECT_EQ(requests.back().body, requests.front().body);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), "Unable to finish Google sign-in. Check your connection.");
        }
    }
}

TEST(TokenExchange, RefusesARedirectToPlainHttp) {
    testing::SilentListener plain;
    LocalTokenEndpoint endpoint([&](const TokenRequest&) {
        // The plain listener never answers. was_contacted staying false shows the client refused
        // the http hop before connecting.
        return TokenReply{307, "", "http://127.0.0.1:" + std::to_string(plain.port()) + "/token"};
    });
    const Result<std::string> result = exchange_with(endpoint);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Unable to finish Google sign-in. Check your connection.");
    EXPECT_FALSE(plain.was_contacted());
}

TEST(TokenExchange, ReportsAnEndpointNobodyListensOn) {
    LocalTokenEndpoint endpoint([](const TokenRequest&) { return TokenReply{}; });
    // Routes the endpoint's host on port 443 to a loopback port that nobody listens on, while
    // keeping the real CA file, so only the connection itself fails.
    const HttpsTestRouting routing{endpoint.ca_file().string(),
                                   std::string(LocalTokenEndpoint::host) + ":443:127.0.0.1:" +
                                       std::to_string(testing::unused_loopback_port())};
    testing::FakeClock clock(now_seconds * 1000);
    auto https = make_routed_https_client(routing);
    const Result<std::string> result =
        exchange_authorization_code(testing::test_settings(endpoint.url()), exchange_request,
                                    *https, clock, SignInDeadline::after(std::chrono::seconds(30)));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Unable to finish Google sign-in. Check your connection.");
}

TEST(TokenExchange, ASlowEndpointRunsIntoTheSignInLimit) {
    LocalTokenEndpoint endpoint([](const TokenRequest&) {
        TokenReply reply;
        // The endpoint never answers, so only the 300 ms sign-in limit ends the exchange, and the
        // result must be the timeout text rather than the connection text.
        reply.stall = true;
        return reply;
    });
    const Result<std::string> result = exchange_with(endpoint, std::chrono::milliseconds(300));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Google sign-in timed out. Please try again.");
}

}  // namespace
}  // namespace kinetta
