/*
 * Builds the complete HTTP/1.1 response for a callback outcome. An invalid request gets a 400 with
 * a short text. A code or an error gets a 200 with the return page. The headers forbid caching,
 * referrers and type sniffing, and Content-Length plus Connection: close mark exactly where the
 * response ends.
 */
#include "google_auth/callback_reply.h"

#include <string_view>

namespace kinetta {
namespace {

// The script drops the code and state from the tab's address and history.
constexpr std::string_view return_page =
    "<!doctype html><meta charset=utf-8><title>Kinetta</title><h1>Return to Kinetta</h1>"
    "<p>Your sign-in response has been received. You can close this tab.</p>"
    "<script>history.replaceState(null,'','/');</script>";
constexpr std::string_view invalid_body = "Invalid sign-in callback.";

}  // namespace

std::string callback_reply(CallbackOutcome::Kind outcome) {
    // An error outcome counts as accepted here, so the browser still sees the return page.
    const bool rejected = outcome == CallbackOutcome::Kind::invalid;
    const std::string_view status = rejected ? "400 Bad Request" : "200 OK";
    const std::string_view body = rejected ? invalid_body : return_page;
    std::string reply;
    reply.append("HTTP/1.1 ").append(status).append("\r\n");
    reply.append("Content-Type: text/html; charset=utf-8\r\n");
    reply.append("Cache-Control: no-store\r\n");
    reply.append("Referrer-Policy: no-referrer\r\n");
    reply.append("X-Content-Type-Options: nosniff\r\n");
    // Content-Length counts bytes; both bodies are ASCII, so bytes and characters agree.
    reply.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
    reply.append("Connection: close\r\n");
    reply.append("\r\n").append(body);
    return reply;
}

}  // namespace kinetta
