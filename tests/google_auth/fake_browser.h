#pragma once
// Stands in for the user's browser: reads the authorisation address it is
// asked to open and, on a thread of its own, sends raw requests to the
// loopback callback, one connection after another, keeping each reply.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "google_auth/loopback_sockets.h"
#include "platform/browser_launcher.h"

namespace kinetta::testing {

// What the browser was asked to open, decoded.
struct OpenedAddress {
    std::string endpoint;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::map<std::string, std::string> values;  // last value per key
    std::uint16_t port = 0;                     // from redirect_uri

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
};

struct Visit {
    enum class Style {
        full_request,        // send, then read the reply to the end
        request_then_close,  // send, end the writing side, then read the reply
        silent,              // send nothing; wait until the listener gives up
    };
    std::function<std::string(const OpenedAddress&)> request;
    Style style = Style::full_request;
};

class FakeBrowser final : public BrowserLauncher {
  public:
    explicit FakeBrowser(std::vector<Visit> visits = {}) : visits_(std::move(visits)) {}
    ~FakeBrowser() override;

    // Visits start only once this future is ready.
    void hold_visits_until(std::shared_future<void> go) { go_ = std::move(go); }
    void fail_launch() { launch_fails_ = true; }
    // Runs inside open(), as a real launcher would start the browser there.
    void on_open(std::function<void()> hook) { on_open_ = std::move(hook); }

    Status open(const std::string& address) override;

    // Waits for every visit to finish; one reply per visit ("" when none).
    std::vector<std::string> replies();
    std::optional<OpenedAddress> opened();
    int launches();

  private:
    std::vector<Visit> visits_;
    std::shared_future<void> go_;
    bool launch_fails_ = false;
    std::function<void()> on_open_;
    std::mutex mutex_;
    std::optional<OpenedAddress> opened_;
    int launches_ = 0;
    std::vector<std::string> replies_;
    std::thread visitor_;
};

OpenedAddress parse_opened_address(const std::string& address);

// A plain GET of the callback with the given query, as a browser sends it.
std::string callback_get(const OpenedAddress& address, const std::string& query);

// Connects to 127.0.0.1:port, sends request, reads until the server closes.
std::string exchange_with_listener(std::uint16_t port, const std::string& request,
                                   Visit::Style style);

}  // namespace kinetta::testing
