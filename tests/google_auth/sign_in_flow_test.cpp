/*
 * Drives GoogleSignIn end to end with a scripted browser, a real loopback listener and a scripted
 * token endpoint. Each test builds a SignInRig whose FakeBrowser replays a list of Visits against
 * the address the sign-in opened and records every reply it gets. The rig's HTTPS client then
 * answers the code exchange with a token carrying the nonce that browser saw. The tests check the
 * authorization address and which callbacks are turned away. They also check the error texts for
 * refusal, launch failure, timeout, a second concurrent call, missing credentials and failing
 * randomness, and that the loopback port refuses connections once a sign-in ends.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <future>

#include "google_auth/code_challenge.h"
#include "google_auth/fake_browser.h"
#include "google_auth/form_urlencoded.h"
#include "google_auth/google_sign_in.h"
#include "google_auth/sign_in_fakes.h"
#include "support/fake_clock.h"

// Passed to posix_spawn so the spawned process receives this process's environment.
extern char** environ;

namespace kinetta {
namespace {

using testing::callback_get;
using testing::FakeBrowser;
using testing::OpenedAddress;
using testing::Visit;

// A fixed instant in seconds. FakeClock takes it in milliseconds, and issued tokens expire 3600
// seconds after it.
constexpr std::uint64_t now_seconds = 1'800'000'000;

// Replies are compared byte for byte with these texts, so any change to a header, the body or its
// Content-Length must be made here as well.
const std::string return_page_reply =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Content-Length: 205\r\n"
    "Connection: close\r\n"
    "\r\n"
    "<!doctype html><meta charset=utf-8><title>Kinetta</title><h1>Return to Kinetta</h1>"
    "<p>Your sign-in response has been received. You can close this tab.</p>"
    "<script>history.replaceState(null,'','/');</script>";
const std::string rejected_reply =
    "HTTP/1.1 400 Bad Request\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Content-Length: 25\r\n"
    "Connection: close\r\n"
    "\r\n"
    "Invalid sign-in callback.";

Visit send(std::function<std::string(const OpenedAddress&)> request,
           Visit::Style style = Visit::Style::full_request) {
    return Visit{std::move(request), style};
}

// Reads the state from the address the sign-in opened, so the callback always matches the current
// attempt. code is inserted as written, so a test can pass percent-escapes and plus signs and
// check how they are decoded.
Visit good_callback(const std::string& code = "4/0Ab-code") {
    return send([code](const OpenedAddress& a) {
        return callback_get(a, "state=" + a.values.at("state") + "&code=" + code + "&scope=email");
    });
}

// The pieces of one sign-in, with an exchange that answers a valid token for
// whatever nonce the browser was given.
struct SignInRig {
    // Members initialize in declaration order. settings, browser, random, clock and window exist
    // before https and command, and command comes last because it binds references to all of them.
    explicit SignInRig(std::vector<Visit> visits) : browser(std::move(visits)) {}

    Result<std::string> sign_in() { return command.google_sign_in(); }
    // Only meaningful after the browser was opened; reads the nonce from the address the sign-in
    // produced.
    std::string nonce() { return browser.opened()->values.at("nonce"); }

    GoogleSignInSettings settings = testing::test_settings("https://token.kinetta.test/token");
    FakeBrowser browser;
    std::unique_ptr<RandomSource> random = make_random_source();
    testing::FakeClock clock{now_seconds * 1000};
    testing::CountingWindow window;
    std::string issued_token;
    // Runs on every token POST. It reads the nonce from the opened address, so the token matches
    // this attempt, and keeps that token in issued_token so the test can compare it with the
    // result.
    testing::ScriptedHttpsClient https{[this](const HttpsFormPost&) {
        issued_token = testing::valid_id_token(nonce(), now_seconds + 3600);
        return HttpsResponse{HttpsResponse::Outcome::complete, 200,
                             "{\"id_token\":\"" + issued_token + "\"}"};
    }};
    GoogleSignIn command{settings, GoogleSignInServices{*random, browser, https, clock, window}};
};

TEST(GoogleSignIn, SendsTheBrowserToGoogleAndRedeemsTheCode) {
    // The callback's "4%2F0Ab+c" must reach the exchange form as "4/0Ab c": %2F decodes to a slash
    // and the plus sign to a space.
    SignInRig rig({good_callback("4%2F0Ab+c")});

    const Result<std::string> result = rig.sign_in();

    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), rig.issued_token);
    EXPECT_EQ(rig.window.shows, 1);
    EXPECT_EQ(rig.browser.replies(), std::vector<std::string>{return_page_reply});

    const OpenedAddress address = *rig.browser.opened();
    EXPECT_EQ(address.endpoint, "https://accounts.kinetta.test/o/oauth2/v2/auth");
    std::vector<std::string> keys;
    for (const auto& pair : address.pairs) keys.push_back(pair.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope",
                                              "state", "nonce", "code_challenge",
                                              "code_challenge_method", "prompt"}));
    const auto& values = address.values;
    EXPECT_EQ(values.at("client_id"), testing::test_client_id);
    EXPECT_EQ(values.at("redirect_uri"), "http://127.0.0.1:" + std::to_string(address.port) + "/");
    EXPECT_EQ(values.at("response_type"), "code");
    EXPECT_EQ(values.at("scope"), "openid email profile");
    EXPECT_EQ(values.at("code_challenge_method"), "S256");
    EXPECT_EQ(values.at("prompt"), "select_account");
    // 43 characters is the unpadded base64url length of 32 bytes, since 256 bits need 43 six-bit
    // characters.
    EXPECT_EQ(values.at("state").size(), 43u);
    EXPECT_EQ(values.at("nonce").size(), 43u);
    EXPECT_NE(values.at("state"), values.at("nonce"));

    const std::vector<HttpsFormPost> posts = rig.https.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].url, "https://token.kinetta.test/token");
    // The form's order is client_id, code, code_verifier, grant_type, redirect_uri, client_secret,
    // as token_exchange_test checks; that is why indexes 1, 2 and 4 are used.
    const FormPairs form = parse_form(posts[0].form_body);
    ASSERT_EQ(form.size(), 6u);
    EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"code", "4/0Ab c"}));
    EXPECT_EQ(form[2].first, "code_verifier");
    // The verifier posted to the token endpoint must hash to the challenge the browser was sent
    // earlier.
    EXPECT_EQ(code_challenge_for(form[2].second), values.at("code_challenge"));
    EXPECT_EQ(form[4].second, values.at("redirect_uri"));
    // Once a sign-in succeeds the listener is closed, so a connection to its port is refused.
    EXPECT_TRUE(testing::loopback_port_refuses(address.port));
}

// Ten callbacks are refused in turn, each with rejected_reply, while the listener keeps accepting.
// Only the eleventh, valid callback ends the sign-in and leads to a token POST.
TEST(GoogleSignIn, TurnsAwayBadCallbacksAndKeepsListening) {
    const auto with = [](std::string query_after_state) {
        return send([query_after_state](const OpenedAddress& a) {
            return callback_get(a, "state=" + a.values.at("state") + query_after_state);
        });
    };
    // In order, the refused callbacks have no state, a wrong state, a second differing state, the
    // same state twice, an empty code, Host localhost instead of the opened host, and a POST. Then
    // come three error callbacks: one with no state, one with a wrong state, and one with a
    // repeated state.
    SignInRig rig({
        send([](const OpenedAddress& a) { return callback_get(a, "code=abc"); }),
        send([](const OpenedAddress& a) { return callback_get(a, "state=wrong&code=abc"); }),
        with("&state=x&code=abc"),
        send([](const OpenedAddress& a) {
            const std::string s = a.values.at("state");
            return callback_get(a, "state=" + s + "&state=" + s + "&code=abc");
        }),
        with("&code="),
        send([](const OpenedAddress& a) {
            return "GET /?state=" + a.values.at("state") +
                   "&code=abc HTTP/1.1\r\nHost: localhost:" + std::to_string(a.port) + "\r\n\r\n";
        }),
        send([](const OpenedAddress& a) {
            return "POST /?state=" + a.values.at("state") +
                   "&code=abc HTTP/1.1\r\nHost: " + a.host() + "\r\nContent-Length: 0\r\n\r\n";
        }),
        // Forged refusals do not end the sign-in.
        send([](const OpenedAddress& a) { return callback_get(a, "error=x"); }),
        send([](const OpenedAddress& a) { return callback_get(a, "state=wrong&error=x"); }),
        send([](const OpenedAddress& a) {
            const std::string s = a.values.at("state");
            // %61 decodes to the letter a, so once decoded, st%61te is a second state parameter.
            return callback_get(a, "state=" + s + "&st%61te=" + s + "&error=x");
        }),
        good_callback(),
    });

    const Result<std::string> result = rig.sign_in();

    ASSERT_TRUE(result.ok()) << result.error();
    std::vector<std::string> expected(10, rejected_reply);
    expected.push_back(return_page_reply);
    EXPECT_EQ(rig.browser.replies(), expected);
    EXPECT_EQ(rig.https.posts().size(), 1u);
}

// A refusal that carries the correct state ends the sign-in with no token POST. It still gets the
// return page, shows the window and closes the port.
TEST(GoogleSignIn, EndsWhenGoogleOrTheUserRefuses) {
    SignInRig rig({send([](const OpenedAddress& a) {
        return callback_get(a, "error=access_denied&state=" + a.values.at("state"));
    })});

    const Result<std::string> result = rig.sign_in();

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Google sign-in was cancelled or refused. Please try again.");
    EXPECT_EQ(rig.browser.replies(), std::vector<std::string>{return_page_reply});
    EXPECT_TRUE(rig.https.posts().empty());
    EXPECT_EQ(rig.window.shows, 1);
    EXPECT_TRUE(testing::loopback_port_refuses(rig.browser.opened()->port));
}

// The address was built and the listener opened before the launch failed, so opened() still has a
// port to check, and the window is shown anyway.
TEST(GoogleSignIn, ReportsABrowserThatCannotBeOpened) {
    SignInRig rig({});
    rig.browser.fail_launch();

    const Result<std::string> result = rig.sign_in();

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Unable to open your browser for Google sign-in.");
    EXPECT_TRUE(testing::loopback_port_refuses(rig.browser.opened()->port));
    EXPECT_EQ(rig.window.shows, 1);
}

// The first visit sends nothing and gets an empty reply without ending the sign-in. The second
// sends a request line and Host but closes before the blank line, and is still accepted on what
// arrived.
TEST(GoogleSignIn, JudgesIncompleteRequestsOnWhatArrived) {
    const auto request_start = [](const OpenedAddress& a) {
        return "GET /?state=" + a.values.at("state") + "&code=abc HTTP/1.1\r\nHost: " + a.host();
    };
    SignInRig rig({
        send(nullptr, Visit::Style::silent),
        send([&](const OpenedAddress& a) { return request_start(a) + "\r\nX: y"; },
             Visit::Style::request_then_close),
    });
    const Result<std::string> first = rig.sign_in();
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(rig.browser.replies(), (std::vector<std::string>{"", return_page_reply}));

    // This request never finishes its headers; the padding brings it to 12,288 bytes, and it is
    // still accepted on its request line and Host.
    SignInRig endless({send([&](const OpenedAddress& a) {
        std::string request = request_start(a) + "\r\nX-Padding: ";
        request.resize(12'288, 'p');
        return request;
    })});
    const Result<std::string> second = endless.sign_in();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(endless.browser.replies(), std::vector<std::string>{return_page_reply});
}

TEST(GoogleSignIn, GivesUpAtTheTimeLimitAndClosesThePort) {
    SignInRig rig({});
    // rig.command was built before this change, so a second command is made from the shortened
    // settings.
    rig.settings.time_limit = std::chrono::milliseconds(300);
    GoogleSignIn command{rig.settings, GoogleSignInServices{*rig.random, rig.browser, rig.https,
                                                            rig.clock, rig.window}};

    const Result<std::string> result = command.google_sign_in();

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Google sign-in timed out. Please try again.");
    EXPECT_EQ(rig.window.shows, 1);
    EXPECT_TRUE(testing::loopback_port_refuses(rig.browser.opened()->port));
    // The permit came back: the next sign-in runs (and times out) too.
    EXPECT_EQ(command.google_sign_in().error(), "Google sign-in timed out. Please try again.");
    EXPECT_EQ(rig.browser.launches(), 2);
}

// The first sign-in runs on another thread and is held inside the browser until go is set. Waiting
// on launched makes sure the second call starts while the first is still active. The refused call
// shows no window, and the count only reaches 1 when the first call finishes.
TEST(GoogleSignIn, AllowsOneSignInAtATime) {
    std::promise<void> go;
    SignInRig rig({good_callback()});
    rig.browser.hold_visits_until(go.get_future().share());
    std::promise<void> launched;
    rig.browser.on_open([&] { launched.set_value(); });

    std::future<Result<std::string>> first =
        std::async(std::launch::async, [&] { return rig.sign_in(); });
    launched.get_future().wait();

    const Result<std::string> second = rig.sign_in();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "Google sign-in is already open. Finish it in your browser.");
    EXPECT_EQ(rig.window.shows, 0);
    EXPECT_EQ(rig.browser.launches(), 1);

    go.set_value();
    const Result<std::string> finished = first.get();
    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_EQ(rig.window.shows, 1);
}

// Each call draws a new state, nonce and code challenge and opens a new listener. The first call's
// port refuses connections after the second call has finished.
TEST(GoogleSignIn, DrawsFreshValuesAndAPortForEveryCall) {
    SignInRig rig({good_callback()});
    ASSERT_TRUE(rig.sign_in().ok());
    const OpenedAddress first = *rig.browser.opened();
    ASSERT_TRUE(rig.sign_in().ok());
    const OpenedAddress second = *rig.browser.opened();
    for (const char* key : {"state", "nonce", "code_challenge"}) {
        EXPECT_NE(first.values.at(key), second.values.at(key)) << key;
    }
    // A leftover callback for the first sign-in finds nobody.
    EXPECT_TRUE(testing::loopback_port_refuses(first.port));
}

// A child spawned while the listener is open outlives the sign-in. If it had inherited the
// listening socket, the port would still accept connections, so the refusal shows the socket was
// not passed on. The child is killed and reaped afterwards.
TEST(GoogleSignIn, TheBrowserDoesNotInheritTheListener) {
    SignInRig rig({good_callback()});
    pid_t child = 0;
    rig.browser.on_open([&] {
        char sleep_path[] = "/bin/sleep";
        char seconds[] = "30";
        char* argv[] = {sleep_path, seconds, nullptr};
        ASSERT_EQ(posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
    });

    const Result<std::string> result = rig.sign_in();

    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(child, 0), 0) << "the stand-in browser should still run";
    EXPECT_TRUE(testing::loopback_port_refuses(rig.browser.opened()->port));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(GoogleSignIn, RefusesAtOnceWithoutClientCredentials) {
    SignInRig rig({good_callback()});
    // Clearing the secret alone is enough to refuse before any browser launch.
    rig.settings.client_secret.clear();
    GoogleSignIn command{rig.settings, GoogleSignInServices{*rig.random, rig.browser, rig.https,
                                                            rig.clock, rig.window}};

    const Result<std::string> result = command.google_sign_in();

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Google sign-in is not set up in this build.");
    EXPECT_EQ(rig.browser.launches(), 0);
}

// With no randomness the browser is never launched, yet the window is still shown once.
TEST(GoogleSignIn, ReportsAFailingRandomGenerator) {
    SignInRig rig({});
    testing::FailingRandomSource no_entropy;
    GoogleSignIn command{rig.settings, GoogleSignInServices{no_entropy, rig.browser, rig.https,
                                                            rig.clock, rig.window}};

    const Result<std::string> result = command.google_sign_in();

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Unable to start Google sign-in. Please try again.");
    EXPECT_EQ(rig.browser.launches(), 0);
    EXPECT_EQ(rig.window.shows, 1);
}

}  // namespace
}  // namespace kinetta
