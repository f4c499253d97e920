#include "google_auth/fake_browser.h"

#include <sys/socket.h>

namespace kinetta::testing {
namespace {

// Written apart from the production decoder so that each checks the other.
std::string percent_decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '+' turns into a space, as in form encoding.
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

OpenedAddress parse_opened_address(const std::string& address) {
    OpenedAddress opened;
    const std::size_t question = address.find('?');
    opened.endpoint = address.substr(0, question);
    std::string query = question == std::string::npos ? "" : address.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string piece = query.substr(0, amp);
        query = amp == std::string::npos ? "" : query.substr(amp + 1);
        const std::size_t equals = piece.find('=');
        // The pairs keep every key in order, duplicates included, while values keeps only the last
        // value written for each key.
        opened.pairs.emplace_back(percent_decode(piece.substr(0, equals)),
                                  percent_decode(piece.substr(equals + 1)));
        opened.values[opened.pairs.back().first] = opened.pairs.back().second;
    }
    const std::string& redirect = opened.values["redirect_uri"];
    const std::size_t colon = redirect.rfind(':');
    if (colon != std::string::npos) {
        opened.port = static_cast<std::uint16_t>(std::stoi(redirect.substr(colon + 1)));
    }
    return opened;
}

std::string callback_get(const OpenedAddress& address, const std::string& query) {
    return "GET /?" + query + " HTTP/1.1\r\nHost: " + address.host() +
           "\r\nUser-Agent: fake-browser\r\nAccept: text/html\r\n\r\n";
}

std::string exchange_with_listener(std::uint16_t port, const std::string& request,
                                   Visit::Style style) {
    const UniqueFd socket = connect_to_loopback(port);
    std::string reply;
    if (!socket.valid()) return reply;
    // A silent visit only connects and reads, so its reply is whatever the listener sends before
    // it closes. MSG_NOSIGNAL stops a listener that has already closed from raising SIGPIPE.
    if (style != Visit::Style::silent) {
        ::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL);
    }
    if (style == Visit::Style::request_then_close) ::shutdown(socket.get(), SHUT_WR);
    char chunk[4096];
    // Reads until the listener closes or recv fails, so the call blocks for as long as the
    // listener keeps the connection open.
    for (ssize_t got; (got = ::recv(socket.get(), chunk, sizeof chunk, 0)) > 0;) {
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    return reply;
}

FakeBrowser::~FakeBrowser() {
    if (visitor_.joinable()) visitor_.join();
}

Status FakeBrowser::open(const std::string& address) {
    // The previous visitor may still want the lock to keep its last reply.
    if (visitor_.joinable()) visitor_.join();
    std::lock_guard lock(mutex_);
    ++launches_;
    opened_ = parse_opened_address(address);
    // The hook runs with mutex_ held, so a hook that calls opened() or launches() would deadlock
    // on this non-recursive mutex.
    if (on_open_) on_open_();
    // A failed launch is still counted and its address still recorded, but no visits start, so
    // replies() then returns nothing.
    if (launch_fails_) return make_error("no browser");
    // The thread works on its own copy of the decoded address; a visit with no request function
    // sends an empty string.
    visitor_ = std::thread([this, opened = *opened_] {
        if (go_.valid()) go_.wait();
        for (const Visit& visit : visits_) {
            const std::string request = visit.request ? visit.request(opened) : std::string{};
            std::string reply = exchange_with_listener(opened.port, request, visit.style);
            std::lock_guard lock(mutex_);
            replies_.push_back(std::move(reply));
        }
    });
    return ok_status();
}

std::vector<std::string> FakeBrowser::replies() {
    if (visitor_.joinable()) visitor_.join();
    std::lock_guard lock(mutex_);
    return replies_;
}

std::optional<OpenedAddress> FakeBrowser::opened() {
    std::lock_guard lock(mutex_);
    return opened_;
}

int FakeBrowser::launches() {
    std::lock_guard lock(mutex_);
    return launches_;
}

}  // namespace kinetta::testing
