/*
 * Serves HTTPS on a loopback port with a certificate from a throwaway CA. The constructor builds
 * the TLS context, listens on a port the system picks and starts serve() on its own thread.
 * serve() accepts one connection at a time; serve_one() completes the handshake, reads one
 * request, records it, asks the handler and writes the reply. The destructor sets stopping_, wakes
 * any stalled reply and joins the thread before freeing the context.
 */
#include "google_auth/local_token_endpoint.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <stdexcept>

#include "google_auth/loopback_sockets.h"

namespace kinetta::testing {
namespace {

// Lowercases ASCII letters only; other bytes pass through unchanged.
std::string lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// name must already be lowercase. A match needs a preceding CRLF, so the request line itself is
// never taken for a header. The value is cut from the original head, so its case is kept. For
// "\r\ncontent-length: 7", start is at + 3 + 14, which gives "7" once leading spaces are stripped.
std::string header_value(const std::string& head, const std::string& name) {
    const std::string lowered = lowercase(head);
    const std::size_t at = lowered.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    const std::size_t start = at + 3 + name.size();
    std::string value = head.substr(start, head.find("\r\n", start) - start);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
}

bool read_request(SSL* ssl, TokenRequest& request) {
    std::string received;
    char chunk[4096];
    std::size_t head_end = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        if (head_end == std::string::npos) {
            head_end = received.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const std::string head = received.substr(0, head_end);
                const std::size_t space = head.find(' ');
                request.method = head.substr(0, space);
                request.target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
                request.content_type = header_value(head, "content-type");
                const std::string length = header_value(head, "content-length");
                // With the head ending at offset 100 and Content-Length 7, wanted is 111 and the
                // body is bytes 104 to 110. Bytes received beyond wanted are dropped, and a
                // missing length means an empty body.
                wanted = head_end + 4 + (length.empty() ? 0 : std::stoul(length));
            }
        }
        if (head_end != std::string::npos && received.size() >= wanted) {
            request.body = received.substr(head_end + 4, wanted - head_end - 4);
            return true;
        }
        const int got = SSL_read(ssl, chunk, sizeof chunk);
        // Fails when the peer closes, errors, or the five-second receive timeout set in serve()
        // runs out before the body is complete.
        if (got <= 0) return false;
        received.append(chunk, static_cast<std::size_t>(got));
    }
}

// Statuses not listed here get the reason phrase "Status"; only the number matters to clients.
std::string reason_for(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        default:
            return "Status";
    }
}

}  // namespace

LocalTokenEndpoint::LocalTokenEndpoint(Handler handler)
    : handler_(std::move(handler)), ca_(host, directory_.path()) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate(context_, ca_.server_certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(context_, ca_.server_key()) != 1) {
        throw std::runtime_error("token endpoint: TLS context");
    }
    // This call fills port_ with the port the system picked.
    listener_ = listen_on_loopback(0, port_);
    if (!listener_.valid()) throw std::runtime_error("token endpoint: listener");
    // The thread starts last, so serve() only ever sees a ready context and listener; a throw
    // before this point leaves no thread to join.
    thread_ = std::thread([this] { serve(); });
}

LocalTokenEndpoint::~LocalTokenEndpoint() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under mutex_ means a stalled serve_one, waiting on stopped_ with that
        // mutex, cannot miss the wake-up.
        stopping_ = true;
    }
    stopped_.notify_all();
    thread_.join();
    SSL_CTX_free(context_);
}

std::string LocalTokenEndpoint::url(const std::string& path) const {
    return std::string("https://") + host + path;
}

HttpsTestRouting LocalTokenEndpoint::routing() const {
    return HttpsTestRouting{ca_.ca_file().string(),
                            std::string(host) + ":443:127.0.0.1:" + std::to_string(port_)};
}

std::vector<TokenRequest> LocalTokenEndpoint::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LocalTokenEndpoint::serve() {
    while (!stopping_) {
        pollfd waiting{listener_.get(), POLLIN, 0};
        // The 20 ms poll lets the loop notice stopping_ soon after the destructor sets it.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid()) continue;
        // The receive timeout stops a client that sends nothing from blocking the handshake or
        // read for good, since connections are served one after another.
        timeval patience{5, 0};
        ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        serve_one(connection.get());
    }
}

void LocalTokenEndpoint::serve_one(int connection) {
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    TokenRequest request;
    if (SSL_accept(ssl) == 1 && read_request(ssl, request)) {
        {
            std::lock_guard lock(mutex_);
            // The request is recorded before the handler runs, so requests() shows it even when
            // the reply stalls.
            requests_.push_back(request);
        }
        const TokenReply reply = handler_(request);
        if (reply.stall) {
            std::unique_lock lock(mutex_);
            // A stalled reply holds the connection open without answering until the endpoint
            // stops, and no other connection is served meanwhile.
            stopped_.wait(lock, [this] { return stopping_.load(); });
        } else {
            std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                                   reason_for(reply.status) + "\r\n";
            response += "Content-Type: application/json\r\n";
            if (!reply.location.empty()) response += "Location: " + reply.location + "\r\n";
            response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            // Connection: close plus an exact Content-Length lets the client read the body to its
            // end; SSL_shutdown then sends the TLS close.
            response += "Connection: close\r\n\r\n" + reply.body;
            SSL_write(ssl, response.data(), static_cast<int>(response.size()));
            SSL_shutdown(ssl);
        }
    }
    SSL_free(ssl);
}

}  // namespace kinetta::testing
