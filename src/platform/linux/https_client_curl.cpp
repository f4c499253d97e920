/*
 * Posts a URL-encoded form over HTTPS with libcurl, bounded by a deadline, and turns the result
 * into an HttpsResponse outcome. Each post_form call builds its own easy handle and header lists,
 * sets every option through CurlOptions, and sends nothing if any option failed to set. One
 * Transfer on the stack is shared by two callbacks: the write callback collects the body up to
 * https_response_body_limit, and the progress callback aborts once the deadline has passed. A
 * failed perform is classified by response_after_failure from the curl code, the HTTP status and
 * the deadline flag.
 */
#include <curl/curl.h>

#include <mutex>

#include "platform/linux/curl_https_client.h"

namespace kinetta {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Transfer {
    SteadyClock::time_point deadline;
    bool deadline_reached = false;
    std::string body;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* transfer_pointer) {
    auto* transfer = static_cast<Transfer*>(transfer_pointer);
    // Comparing against the room left, rather than adding to body.size(), cannot overflow, because
    // the body never grows past the limit.
    const std::size_t bytes = size * count;
    // Anything but all of it makes curl stop the transfer with an error.
    if (bytes > https_response_body_limit - transfer->body.size()) return 0;
    transfer->body.append(data, bytes);
    return bytes;
}

// Sets options and remembers whether every one of them took: a request
// with one missing must not go out.
class CurlOptions {
  public:
    explicit CurlOptions(CURL* curl) : curl_(curl) {}

    template <typename Value>
    CurlOptions& set(CURLoption option, Value value) {
        // One failure makes all_set_ false for good: later successful calls do not reset it.
        if (curl_easy_setopt(curl_, option, value) != CURLE_OK) all_set_ = false;
        return *this;
    }

    bool all_set() const { return all_set_; }

  private:
    CURL* curl_;
    bool all_set_ = true;
};

// Progress callback, called by curl throughout the transfer. Returning nonzero aborts the transfer
// with an error. The flag lets response_after_failure tell this abort apart from other failures.
// The byte counts are ignored.
int abort_after_deadline(void* transfer_pointer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(transfer_pointer);
    if (SteadyClock::now() < transfer->deadline) return 0;
    transfer->deadline_reached = true;
    return 1;
}

// The handle is null when curl_easy_init fails; post_form checks for that before using it.
struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    // When curl_slist_append fails, the existing list stays in place and is still freed by the
    // destructor.
    bool add(const char* line) {
        curl_slist* grown = curl_slist_append(list, line);
        if (!grown) return false;
        list = grown;
        return true;
    }
};

// Rounds up and never answers less than 1, because 0 would mean no timeout to curl. For example,
// 0.4 ms left gives 1, and a deadline 3 ms past also gives 1.
long remaining_ms(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() < 1 ? 1 : static_cast<long>(left.count());
}

// Status is 0 when no response arrived. A 200 whose body overran the limit (the write callback
// returned 0) ends up as body_incomplete with status 200.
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
        // Global initialisation happens once per process, before the first request of any client.
        std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

        // Already past the deadline: answers without touching the network.
        if (SteadyClock::now() >= request.deadline) {
            return HttpsResponse{HttpsResponse::Outcome::deadline_passed, 0, {}};
        }
        EasyHandle easy;
        HeaderList headers;
        // An empty "Expect:" header stops curl from sending Expect: 100-continue and waiting for
        // the server's reply to it.
        if (!easy.handle || !headers.add("Content-Type: application/x-www-form-urlencoded") ||
            !headers.add("Expect:")) {
            return HttpsResponse{};
        }
        // The transfer stays alive through curl_easy_perform; both callbacks receive its address.
        Transfer transfer{request.deadline, false, {}};
        CURL* curl = easy.handle;
        CurlOptions options(curl);
        options.set(CURLOPT_URL, request.url.c_str())
            .set(CURLOPT_POST, 1L)
            .set(CURLOPT_POSTFIELDS, request.form_body.data())
            .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.form_body.size()))
            .set(CURLOPT_HTTPHEADER, headers.list)
            // A redirect to http would carry the code, verifier and secret in clear.
            .set(CURLOPT_PROTOCOLS_STR, "https")
            .set(CURLOPT_REDIR_PROTOCOLS_STR, "https")
            .set(CURLOPT_FOLLOWLOCATION, 1L)
            .set(CURLOPT_MAXREDIRS, 10L)
            .set(CURLOPT_SSL_VERIFYPEER, 1L)
            .set(CURLOPT_SSL_VERIFYHOST, 2L)
            .set(CURLOPT_NOSIGNAL, 1L)
            .set(CURLOPT_TIMEOUT_MS, remaining_ms(request.deadline))
            .set(CURLOPT_NOPROGRESS, 0L)
            .set(CURLOPT_XFERINFOFUNCTION, abort_after_deadline)
            .set(CURLOPT_XFERINFODATA, &transfer)
            .set(CURLOPT_WRITEFUNCTION, append_body)
            .set(CURLOPT_WRITEDATA, &transfer);

        // Declared here so its list outlives the perform. CONNECT_TO sends the connection to
        // another host and port while the URL's name is kept. NOPROXY "*" keeps any proxy out of
        // the request.
        HeaderList connect_to;
        if (!routing_.connect_to.empty()) {
            if (!connect_to.add(routing_.connect_to.c_str())) return HttpsResponse{};
            options.set(CURLOPT_CONNECT_TO, connect_to.list).set(CURLOPT_NOPROXY, "*");
        }
        if (!routing_.ca_file.empty()) options.set(CURLOPT_CAINFO, routing_.ca_file.c_str());
        // A failure in these optional settings also stops the request before it goes out.
        if (!options.all_set()) return HttpsResponse{};

        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        // Status stays 0 when no response line arrived.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK)
            return response_after_failure(code, status, transfer.deadline_reached);
        // Any status curl finished with, including 4xx and 5xx, counts as complete, with its body.
        return HttpsResponse{HttpsResponse::Outcome::complete, status, std::move(transfer.body)};
    }

  private:
    CurlRouting routing_;
};

}  // namespace

std::unique_ptr<HttpsClient> make_curl_https_client(CurlRouting routing) {
    return std::make_unique<CurlHttpsClient>(std::move(routing));
}

// Empty routing: no connection override and curl's default CA store.
std::unique_ptr<HttpsClient> make_https_client() { return make_curl_https_client(CurlRouting{}); }

}  // namespace kinetta
