#pragma once
// HTTPS requests with the server certificate always verified against the
// system's public roots; plain http is refused, redirects included.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace kinetta {

struct HttpsFormPost {
    std::string url;
    std::string form_body;  // already application/x-www-form-urlencoded
    // The request is abandoned once this passes; it has no limit of its own.
    std::chrono::steady_clock::time_point deadline;
};

struct HttpsResponse {
    enum class Outcome {
        complete,         // status and the whole body
        no_response,      // connection, TLS, proxy or redirect failure
        body_incomplete,  // a status arrived but the body could not be read
        deadline_passed,
    };
    Outcome outcome = Outcome::no_response;
    long status = 0;
    std::string body;
};

// A longer body is not read: the answer is then body_incomplete. Far above
// what a token endpoint sends.
inline constexpr std::size_t https_response_body_limit = 1024 * 1024;

class HttpsClient {
  public:
    virtual ~HttpsClient() = default;

    // Each call uses a connection of its own; nothing is kept between calls.
    // Follows at most 10 redirects.
    virtual HttpsResponse post_form(const HttpsFormPost& request) = 0;
};

std::unique_ptr<HttpsClient> make_https_client();

}  // namespace kinetta
