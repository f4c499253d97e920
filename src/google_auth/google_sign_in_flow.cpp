/*
 * Runs one Google sign-in from start to a checked ID token. It opens a loopback listener on a port
 * the system picks, draws three random tokens, and opens the browser at the authorization address,
 * which carries the state, the nonce and the code challenge derived from the verifier. It then
 * waits for a callback that check_callback accepts against the port and state, and redeems its
 * code together with the verifier. The one deadline bounds both the wait and the exchange, and the
 * listener is closed before the exchange starts.
 */
#include "google_auth/google_sign_in_flow.h"

#include "google_auth/authorization_address.h"
#include "google_auth/callback_check.h"
#include "google_auth/callback_connection.h"
#include "google_auth/callback_reply.h"
#include "google_auth/code_challenge.h"
#include "google_auth/google_sign_in.h"
#include "google_auth/loopback_listener.h"
#include "google_auth/random_url_token.h"
#include "google_auth/token_exchange.h"

namespace kinetta {
namespace {

struct SignInSecrets {
    std::string state;
    std::string code_verifier;
    std::string nonce;
};

// Draws state, verifier and nonce in that order from the same source; any failed draw ends the
// call with the start-failed text, and the source's own error is dropped.
Result<SignInSecrets> draw_secrets(RandomSource& random) {
    SignInSecrets secrets;
    for (std::string* value : {&secrets.state, &secrets.code_verifier, &secrets.nonce}) {
        Result<std::string> token = random_url_token(random);
        if (!token) return make_error(sign_in_start_failed_text);
        *value = std::move(token).value();
    }
    return secrets;
}

// Serves callbacks one connection at a time until one carries a code or an
// error; everything else is turned away and the listener stays up.
Result<std::string> wait_for_code(LoopbackListener& listener, std::uint16_t port,
                                  const std::string& state, const GoogleSignInSettings& settings,
                                  const SignInDeadline& deadline) {
    for (;;) {
        AcceptedConnection accepted = listener.accept_next(deadline);
        if (accepted.kind == AcceptedConnection::Kind::limit_passed) return sign_in_timed_out();
        if (accepted.kind == AcceptedConnection::Kind::failed) {
            return make_error("The local sign-in callback stopped.");
        }
        // A non-loopback peer is never read; its socket closes when accepted leaves scope, and the
        // loop takes the next connection.
        if (!accepted.loopback_peer) continue;

        const int socket = accepted.socket.get();
        const CallbackRequest request =
            read_callback_request(socket, settings.callback_read_limit, deadline);
        if (request.end == CallbackRequest::End::sign_in_limit_passed) return sign_in_timed_out();
        // Any other end of the read drops only this connection, and the listener keeps waiting.
        if (request.end != CallbackRequest::End::received) continue;

        const CallbackOutcome outcome = check_callback(request.bytes, port, state);
        // A reply goes out for every request that was read in full, before its outcome is acted
        // on, so the browser gets a page for errors too.
        if (send_callback_reply(socket, callback_reply(outcome.kind), deadline) ==
            ReplyEnd::sign_in_limit_passed) {
            return sign_in_timed_out();
        }
        // Closes the connection before returning, so the browser sees the reply end before the
        // exchange starts.
        accepted.socket.reset();
        if (outcome.kind == CallbackOutcome::Kind::error) {
            return make_error("Google sign-in was cancelled or refused. Please try again.");
        }
        // Any outcome that is neither a code nor an error keeps the loop waiting for another
        // callback.
        if (outcome.kind == CallbackOutcome::Kind::code) return outcome.code;
    }
}

}  // namespace

Result<std::string> google_sign_in_flow(const GoogleSignInSettings& settings,
                                        const GoogleSignInServices& services,
                                        const SignInDeadline& deadline) {
    Result<LoopbackListener> opened = LoopbackListener::open();
    if (!opened) return make_error(opened.error());
    LoopbackListener& listener = opened.value();
    const Result<std::uint16_t> port = listener.port();
    if (!port) return make_error(port.error());
    // The exchange must send this exact redirect address, so it is built once and reused there.
    const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(port.value()) + "/";

    const Result<SignInSecrets> secrets = draw_secrets(services.random);
    if (!secrets) return make_error(secrets.error());
    const SignInSecrets& drawn = secrets.value();

    const std::string address = authorization_address(
        settings.authorization_endpoint,
        AuthorizationRequest{settings.client_id, redirect_uri, drawn.state, drawn.nonce,
                             code_challenge_for(drawn.code_verifier)});
    if (!services.browser.open(address)) {
        return make_error("Unable to open your browser for Google sign-in.");
    }

    Result<std::string> code =
        wait_for_code(listener, port.value(), drawn.state, settings, deadline);
    // Closed whether or not a code arrived, so no callback is accepted during the exchange.
    listener.close();
    if (!code) return code;
    return exchange_authorization_code(
        settings,
        TokenExchangeRequest{code.value(), drawn.code_verifier, redirect_uri, drawn.nonce},
        services.https, services.clock, deadline);
}

}  // namespace kinetta
