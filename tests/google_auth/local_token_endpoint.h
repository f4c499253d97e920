/*
 * Declares the test HTTPS token endpoint. A Handler maps each recorded TokenRequest to a
 * TokenReply. url() and routing() together let a routed client reach it under host through the
 * throwaway CA. requests() returns a copy of what has arrived so far.
 */
#pragma once
// A token endpoint on 127.0.0.1 speaking HTTPS with a throwaway CA. Clients
// reach it as https://token.kinetta.test through test routing.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "google_auth/https_test_routing.h"
#include "google_auth/throwaway_ca.h"
#include "platform/unique_fd.h"
#include "support/temporary_directory.h"

namespace kinetta::testing {

struct TokenRequest {
    std::string method;
    std::string target;
    std::string content_type;
    std::string body;
};

struct TokenReply {
    TokenReply(int status = 200, std::string body = {}, std::string location = {})
        : status(status), body(std::move(body)), location(std::move(location)) {}

    int status;
    std::string body;
    std::string location;  // sent as Location when not empty
    bool stall = false;    // never answer (until the endpoint stops)
};

class LocalTokenEndpoint {
  public:
    static constexpr const char* host = "token.kinetta.test";
    using Handler = std::function<TokenReply(const TokenRequest&)>;

    explicit LocalTokenEndpoint(Handler handler);
    ~LocalTokenEndpoint();

    std::string url(const std::string& path = "/token") const;
    HttpsTestRouting routing() const;
    std::uint16_t port() const { return port_; }
    const std::filesystem::path& ca_file() const { return ca_.ca_file(); }
    std::vector<TokenRequest> requests();

  private:
    void serve();
    void serve_one(int connection);

    Handler handler_;
    // directory_ must stay declared before ca_, because ca_ is constructed inside directory_'s
    // path.
    TemporaryDirectory directory_;
    ThrowawayCa ca_;
    SSL_CTX* context_ = nullptr;
    UniqueFd listener_;
    std::uint16_t port_ = 0;
    // This flag is atomic because serve() reads it without holding mutex_.
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<TokenRequest> requests_;
    std::thread thread_;
};

}  // namespace kinetta::testing
