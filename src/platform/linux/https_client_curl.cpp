#include <curl/curl.h>

#include <mutex>

#include "platform/https_client.h"

#ifdef KINETTA_HTTPS_TEST_ROUTING
// Tests compile this file once more with their own routing to a local server;
// the program's own build has no way to redirect or re-trust its requests.
#include "google_auth/https_test_routing.h"
#endif

namespace kinetta {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct CurlRouting {
    std::string ca_file;
    std::string connect_to;
};

struct Transfer {
    SteadyClock::time_point deadline;
    bool deadline_reached = false;
    std::string body;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* transfer) {
    static_cast<Transfer*>(transfer)->body.append(data, size * count);
    return size * count;
}

int abort_after_deadline(void* transfer_pointer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(transfer_pointer);
    if (SteadyClock::now() < transfer->deadline) return 0;
    transfer->deadline_reached = true;
    return 1;
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const char* line) {
        curl_slist* grown = curl_slist_append(list, line);
        if (!grown) return false;
        list = grown;
        return true;
    }
};

long remaining_ms(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() < 1 ? 1 : static_cast<long>(left.count());
}

HttpsResponse response_after_failure(CURLcode code, long status, bool deadline_reached) {
    HttpsResponse response;
    if (deadline_reached || code == CURLE_OPERATION_TIMEDOUT) {
        response.outcome = HttpsResponse::Outcome::deadline_passed;
    } else if (status < 200 || (status >= 300 && status < 400)) {
        // Nothing arrived, or a redirect could not be followed.
        response.outcome = HttpsResponse::Outcome::no_response;
    } else {
        response.outcome = HttpsResponse::Outcome::body_incomplete;
        response.status = status;
    }
    return response;
}

class CurlHttpsClient final : public HttpsClient {
  public:
    explicit CurlHttpsClient(CurlRouting routing) : routing_(std::move(routing)) {}

    HttpsResponse post_form(const HttpsFormPost& request) override {
        static std::once_flag global_init;
        std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

        if (SteadyClock::now() >= request.deadline) {
            return HttpsResponse{HttpsResponse::Outcome::deadline_passed, 0, {}};
        }
        EasyHandle easy;
        HeaderList headers;
        if (!easy.handle || !headers.add("Content-Type: application/x-www-form-urlencoded") ||
            !headers.add("Expect:")) {
            return HttpsResponse{};
        }
        Transfer transfer{request.deadline, false, {}};
        CURL* curl = easy.handle;
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.form_body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.form_body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        // A redirect to http would carry the code, verifier and secret in clear.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, remaining_ms(request.deadline));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abort_after_deadline);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

        HeaderList connect_to;
        if (!routing_.connect_to.empty()) {
            if (!connect_to.add(routing_.connect_to.c_str())) return HttpsResponse{};
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to.list);
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        }
        if (!routing_.ca_file.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, routing_.ca_file.c_str());
        }

        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK)
            return response_after_failure(code, status, transfer.deadline_reached);
        return HttpsResponse{HttpsResponse::Outcome::complete, status, std::move(transfer.body)};
    }

  private:
    CurlRouting routing_;
};

}  // namespace

#ifdef KINETTA_HTTPS_TEST_ROUTING
std::unique_ptr<HttpsClient> make_routed_https_client(const HttpsTestRouting& routing) {
    return std::make_unique<CurlHttpsClient>(CurlRouting{routing.ca_file, routing.connect_to});
}
#else
std::unique_ptr<HttpsClient> make_https_client() {
    return std::make_unique<CurlHttpsClient>(CurlRouting{});
}
#endif

}  // namespace kinetta
