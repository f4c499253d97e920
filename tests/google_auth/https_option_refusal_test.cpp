// The curl client sends nothing when one of its options does not take. This
// executable interposes curl_easy_setopt: its own definition wins over
// libcurl's, fails for the option a case names and hands every other call on.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>

#include "google_auth/local_token_endpoint.h"

namespace {

// A value of -1 stored in refused_option means that every option is passed on.
constexpr int no_option = -1;
std::atomic<int> refused_option{no_option};
std::atomic<int> refusals{0};

}  // namespace

// The executable's own definition is bound before libcurl's, and dlsym(RTLD_NEXT) finds libcurl's
// real function once, on first use. The refused option gets CURLE_NOT_BUILT_IN and is counted
// without ever reaching libcurl.
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto libcurl_setopt =
        reinterpret_cast<Setopt>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (option == refused_option) {
        ++refusals;
        return CURLE_NOT_BUILT_IN;
    }
    // The option's number says what kind of value follows.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    // curl numbers options by their argument type: values below CURLOPTTYPE_OBJECTPOINT take a
    // long (for example CURLOPT_SSL_VERIFYPEER), the off_t range takes curl_off_t, and object,
    // function and blob options are read here as a pointer (for example CURLOPT_WRITEFUNCTION).
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = libcurl_setopt(curl, option, va_arg(arguments, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        result = libcurl_setopt(curl, option, va_arg(arguments, curl_off_t));
    } else {
        result = libcurl_setopt(curl, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

namespace kinetta {
namespace {

using testing::LocalTokenEndpoint;
using testing::TokenReply;
using testing::TokenRequest;

struct RefusedOption {
    const char* name;
    int option;
};

class HttpsOptionRefusal : public ::testing::TestWithParam<RefusedOption> {
  protected:
    // SetUp resets the count so that each case sees only its own refusals.
    void SetUp() override { refusals = 0; }
    // Clearing the refusal keeps later cases and other curl calls from being refused.
    void TearDown() override { refused_option = no_option; }
};

TEST_P(HttpsOptionRefusal, SendsNothingWhenAnOptionDoesNotTake) {
    LocalTokenEndpoint endpoint([](const TokenRequest&) { return TokenReply{200, "{}"}; });
    auto https = make_routed_https_client(endpoint.routing());
    // The refusal is armed only after the client exists, so only setopt calls made while posting
    // can hit it.
    refused_option = GetParam().option;

    const HttpsResponse response = https->post_form(HttpsFormPost{
        endpoint.url(), "a=1", std::chrono::steady_clock::now() + std::chrono::seconds(30)});

    // The control case shows that the interposed function hands options on correctly, because the
    // request then reaches the endpoint.
    if (GetParam().option == no_option) {
        EXPECT_EQ(response.outcome, HttpsResponse::Outcome::complete);
        EXPECT_EQ(endpoint.requests().size(), 1u);
    } else {
        // Exactly one refusal shows that the client stops setting options after the first one
        // fails.
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(response.outcome, HttpsResponse::Outcome::no_response);
        EXPECT_TRUE(endpoint.requests().empty());
    }
}

// The name field becomes each case's test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    SecurityOptions, HttpsOptionRefusal,
    ::testing::Values(RefusedOption{"none_so_the_request_goes_out", no_option},
                      RefusedOption{"protocols", CURLOPT_PROTOCOLS_STR},
                      RefusedOption{"redirect_protocols", CURLOPT_REDIR_PROTOCOLS_STR},
                      RefusedOption{"peer_verification", CURLOPT_SSL_VERIFYPEER},
                      RefusedOption{"host_verification", CURLOPT_SSL_VERIFYHOST},
                      RefusedOption{"body_limit", CURLOPT_WRITEFUNCTION}),
    [](const ::testing::TestParamInfo<RefusedOption>& info) { return info.param.name; });

}  // namespace
}  // namespace kinetta
