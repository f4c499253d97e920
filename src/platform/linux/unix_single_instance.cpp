#include "platform/linux/unix_single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/linux/handover_sender.h"
#include "platform/linux/os_error.h"

namespace kinetta {
namespace {

using Clock = std::chrono::steady_clock;

// Between tries at a name whose holder is not ready for us yet.
constexpr auto retry_pause = std::chrono::milliseconds(50);
constexpr int most_renames = 3;
// Leaves room for the user id, the key and the scope within a socket address.
constexpr std::size_t longest_identifier = 40;

// FNV-1a: stable from one build to the next, unlike std::hash.
std::uint64_t name_hash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char byte : text) {
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    return hash;
}

struct AbstractAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

AbstractAddress abstract_address(const std::string& name) {
    AbstractAddress abstract;
    abstract.address.sun_family = AF_UNIX;
    // The first byte of the path stays 0: a name outside the file system.
    const std::size_t bytes = std::min(name.size(), sizeof abstract.address.sun_path - 1);
    std::memcpy(abstract.address.sun_path + 1, name.data(), bytes);
    abstract.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes);
    return abstract;
}

class UnixSingleInstance final : public SingleInstance {
  public:
    UnixSingleInstance(std::string name, RenameWhenTaken rename, HandoverLimits limits,
                       ClaimTimes times, std::ostream& report)
        : name_(std::move(name)),
          address_(abstract_address(name_)),
          rename_(std::move(rename)),
          limits_(limits),
          times_(times),
          report_(report) {}

    InstanceRole claim(const std::string& message) override {
        const auto deadline = Clock::now() + times_.answer_wait;
        std::optional<Clock::time_point> refused_since;
        while (true) {
            UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (!socket.valid()) return cannot_claim(os_error(errno).message);
            if (::bind(socket.get(), address(), address_.length) == 0) {
                if (::listen(socket.get(), SOMAXCONN) != 0) {
                    return cannot_claim(os_error(errno).message);
                }
                socket_ = std::move(socket);
                return InstanceRole::first;
            }
            if (errno != EADDRINUSE) return cannot_claim(os_error(errno).message);

            // Held: an instance is alive.
            switch (send_handover(address_.address, address_.length, message, deadline)) {
                case HandoverOutcome::read:
                    return InstanceRole::handed_over;
                case HandoverOutcome::unanswered:
                    return unanswered();
                case HandoverOutcome::declined:
                    return declined();
                case HandoverOutcome::not_ours:
                    if (!take_fresh_name()) return cannot_claim("it is held by another user");
                    refused_since.reset();
                    continue;
                case HandoverOutcome::refused:
                    // Bound a moment ago and not listening yet, or just
                    // given up: either way a fresh look settles it.
                    if (!refused_since) refused_since = Clock::now();
                    if (Clock::now() - *refused_since >= times_.refused_grace) {
                        return cannot_claim("it is held by something that does not listen");
                    }
                    break;
                case HandoverOutcome::closed:
                    break;
            }
            if (Clock::now() + retry_pause >= deadline) return unanswered();
            std::this_thread::sleep_for(retry_pause);
        }
    }

    void on_message(std::function<void(std::string)> receiver) override {
        listener_.emplace(std::move(receiver), limits_);
        if (socket_.valid()) listener_->listen_on(std::move(socket_));
    }

  private:
    // Another user took the name: a name of ours that they cannot know yet,
    // a few times at most.
    bool take_fresh_name() {
        if (!rename_ || renames_ >= most_renames) return false;
        ++renames_;
        auto fresh = rename_();
        if (!fresh || *fresh == name_) return false;
        name_ = std::move(*fresh);
        address_ = abstract_address(name_);
        return true;
    }

    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&address_.address); }

    void say(const std::string& text) { report_ << text << std::endl; }

    InstanceRole unanswered() {
        say("Kinetta is already running but does not answer: this launch ends without starting "
            "another instance");
        return InstanceRole::unanswered;
    }

    InstanceRole declined() {
        say("Kinetta is already running but turned down this launch's message as too long: this "
            "launch ends without starting another instance");
        return InstanceRole::declined;
    }

    InstanceRole cannot_claim(const std::string& why) {
        say("Kinetta cannot claim its single-instance socket @" + name_ + " (" + why +
            "): another instance may start beside this one");
        return InstanceRole::alone;
    }

    std::string name_;
    AbstractAddress address_;
    RenameWhenTaken rename_;
    int renames_ = 0;
    HandoverLimits limits_;
    ClaimTimes times_;
    std::ostream& report_;

    UniqueFd socket_;  // bound and listening, until someone receives
    std::optional<HandoverListener> listener_;
};

}  // namespace

std::string single_instance_name(std::string_view identifier, uid_t uid, std::string_view key,
                                 std::string_view scope) {
    std::string name(identifier.substr(0, longest_identifier));
    name += "-sic-" + std::to_string(uid);
    if (!key.empty()) {
        name += '-';
        name += key;
    }
    if (!scope.empty()) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(name_hash(scope)));
        name += '-';
        name += hash;
    }
    return name;
}

std::unique_ptr<SingleInstance> make_unix_single_instance(std::string name, RenameWhenTaken rename,
                                                          HandoverLimits limits, ClaimTimes times,
                                                          std::ostream& report) {
    return std::make_unique<UnixSingleInstance>(std::move(name), std::move(rename), limits, times,
                                                report);
}

}  // namespace kinetta
