#include "google_auth/fake_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kinetta::testing {
namespace {

// Written apart from the production decoder so that each checks the other.
std::string percent_decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        if (style != Visit::Style::silent) {
            ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        }
        if (style == Visit::Style::request_then_close) ::shutdown(socket, SHUT_WR);
        char chunk[4096];
        for (ssize_t got; (got = ::recv(socket, chunk, sizeof chunk, 0)) > 0;) {
            reply.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(socket);
    return reply;
}

std::uint16_t unused_loopback_port() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

SilentListener::SilentListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 4);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { ::close(socket_); }

bool SilentListener::was_contacted() {
    const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return false;
    ::close(connection);
    return true;
}

bool loopback_port_refuses(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool refused =
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED;
    ::close(socket);
    return refused;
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
    if (on_open_) on_open_();
    if (launch_fails_) return make_error("no browser");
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
