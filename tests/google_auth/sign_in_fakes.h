/*
 * Gives the sign-in tests fixed client settings, fakes for the window, random source and HTTPS
 * client, and builders for identity tokens. test_settings fills every endpoint, credential and
 * limit from one token endpoint, so a test only chooses where the code exchange goes.
 * ScriptedHttpsClient records each form POST under a mutex before calling the test's script, so
 * posts() can be read from another thread while a sign-in runs. valid_id_token builds a three-part
 * token whose payload carries the test client id as aud, plus the given nonce and expiry.
 */
#pragma once
// Small fakes and builders shared by the sign-in tests.

#include <atomic>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "google_auth/base64url.h"
#include "google_auth/google_sign_in_settings.h"
#include "platform/https_client.h"
#include "platform/random_source.h"
#include "platform/window_control.h"

namespace kinetta::testing {

inline constexpr char test_client_id[] =
    "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
inline constexpr char test_client_secret[] = "GOCSPX-abcdefghijklmnopqrstuvwx1";
inline constexpr char test_issuer[] = "accounts.google.com";

inline GoogleSignInSettings test_settings(const std::string& token_endpoint) {
    GoogleSignInSettings settings;
    settings.authorization_endpoint = "https://accounts.kinetta.test/o/oauth2/v2/auth";
    settings.token_endpoint = token_endpoint;
    settings.issuer_host = test_issuer;
    settings.client_id = test_client_id;
    settings.client_secret = test_client_secret;
    settings.time_limit = std::chrono::seconds(30);
    settings.callback_read_limit = std::chrono::milliseconds(150);
    return settings;
}

// The counter is atomic so a test thread can read it while another thread calls show_main_window.
class CountingWindow final : public WindowControl {
  public:
    void show_main_window() override { ++shows; }
    std::atomic<int> shows{0};
};

class FailingRandomSource final : public RandomSource {
  public:
    // Fails every fill with an error Status, however large the span.
    Status fill(std::span<std::uint8_t>) override { return make_error("no entropy"); }
};

// Answers every POST through a function of the test and keeps the requests.
class ScriptedHttpsClient final : public HttpsClient {
  public:
    using Script = std::function<HttpsResponse(const HttpsFormPost&)>;
    explicit ScriptedHttpsClient(Script script) : script_(std::move(script)) {}

    HttpsResponse post_form(const HttpsFormPost& request) override {
        {
            // The lock covers only the recording and the script runs unlocked; because std::mutex
            // is not recursive, a script that calls posts() would otherwise deadlock.
            std::lock_guard lock(mutex_);
            posts_.push_back(request);
        }
        return script_(request);
    }
    // Returns a copy taken under the lock, so a caller never reads the vector while post_form
    // appends to it.
    std::vector<HttpsFormPost> posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

  private:
    Script script_;
    std::mutex mutex_;
    std::vector<HttpsFormPost> posts_;
};

// Encodes the raw bytes of text; for example "f" gives "Zg".
inline std::string base64url_of(const std::string& text) {
    return encode_base64url(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// header.payload.signature; only the payload matters to the checks.
inline std::string id_token_with_payload(const std::string& payload_json) {
    return base64url_of(R"({"alg":"RS256","kid":"k1","typ":"JWT"})") + "." +
           base64url_of(payload_json) + "." + base64url_of("not-a-real-signature");
}

// exp is in seconds, like now_seconds + 3600 in the tests. The nonce is checked against the
// sign-in's own nonce, so a token built for "other" is refused in token_exchange_test.
inline std::string valid_id_token(const std::string& nonce, std::uint64_t exp) {
    nlohmann::json payload = {{"iss", "https://accounts.google.com"},
                              {"aud", test_client_id},
                              {"sub", "110169484474386276334"},
                              {"email", "someone@example.com"},
                              {"nonce", nonce},
                              {"exp", exp}};
    return id_token_with_payload(payload.dump());
}

}  // namespace kinetta::testing
