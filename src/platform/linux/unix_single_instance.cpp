#include "platform/linux/unix_single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/linux/handover_sender.h"
#include "platform/linux/os_error.h"

namespace kinetta {
namespace {

using Clock = std::chrono::steady_clock;

// Between looks at names whose holders are not ready for us yet.
constexpr auto retry_pause = std::chrono::milliseconds(50);
// Without a census: how far down the series a launch goes.
constexpr std::uint32_t slots_tried_in_order = 64;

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

enum class BindResult { bound, in_use, failed };

// What one census says of this user's names.
struct Survey {
    std::optional<std::string> running;   // a socket of ours that listens
    std::set<std::string> held_by_others;
    std::set<std::string> held_not_listening;  // ours, bound and not (yet) listened on
};

class UnixSingleInstance final : public SingleInstance {
  public:
    UnixSingleInstance(InstanceNames names, AbstractSocketCensus census, HandoverLimits limits,
                       ClaimTimes times, std::ostream& report)
        : names_(std::move(names)),
          census_(std::move(census)),
          limits_(limits),
          times_(times),
          report_(report),
          jitter_(static_cast<unsigned>(::getpid()) ^
                  static_cast<unsigned>(Clock::now().time_since_epoch().count())) {}

    InstanceRole claim(const std::string& message) override {
        const auto deadline = Clock::now() + times_.answer_wait;
        std::map<std::string, Clock::time_point> not_listening_since;
        bool kept_waiting = false;  // on a running instance of ours
        while (true) {
            auto sockets = census_ ? census_() : std::nullopt;
            if (!sockets) return claim_in_order(message, deadline);
            const Survey survey = survey_of(*sockets);

            if (survey.running) {
                const HandoverOutcome outcome = send_handover_to(*survey.running, message, deadline);
                if (auto ended = ended_by(outcome)) return *ended;
                // Busy or closed: alive, and the next census says whether it is
                // still ours. Not ours or refused: gone or replaced since the
                // census, so look again.
                if (outcome == HandoverOutcome::busy || outcome == HandoverOutcome::closed) {
                    kept_waiting = true;
                }
            } else {
                const auto now = Clock::now();
                std::set<std::string> passed_over = survey.held_by_others;
                for (const auto& name : survey.held_not_listening) {
                    const auto since = not_listening_since.try_emplace(name, now).first->second;
                    if (now - since >= times_.refused_grace) passed_over.insert(name);
                }
                std::uint32_t slot = 1;
                while (passed_over.count(names_.slot(slot)) != 0) ++slot;
                name_ = names_.slot(slot);
                switch (bind_and_listen()) {
                    case BindResult::failed:
                        return cannot_claim(os_error(bind_error_).message);
                    case BindResult::in_use:
                        break;  // the next census says by whom
                    case BindResult::bound:
                        if (!another_of_ours_listens()) return InstanceRole::first;
                        // Launches at once that each missed the other: give
                        // way, then meet at the one left.
                        socket_.reset();
                        break;
                }
            }
            if (Clock::now() + retry_pause >= deadline) {
                return kept_waiting ? unanswered() : cannot_claim("no name of its own stays free");
            }
            pause();
        }
    }

    void on_message(std::function<void(std::string)> receiver) override {
        listener_.emplace(std::move(receiver), limits_);
        if (socket_.valid()) listener_->listen_on(std::move(socket_));
    }

  private:
    Survey survey_of(const std::vector<AbstractSocket>& sockets) const {
        Survey survey;
        std::optional<std::pair<bool, std::uint32_t>> best;  // earlier builds' names last
        for (const AbstractSocket& socket : sockets) {
            const auto rank = names_.rank(socket.name);
            if (!rank) continue;
            if (socket.owner != ::getuid()) {
                survey.held_by_others.insert(socket.name);
            } else if (!socket.listening) {
                survey.held_not_listening.insert(socket.name);
            } else if (const std::pair order{*rank == 0, *rank}; !best || order < *best) {
                best = order;
                survey.running = socket.name;
            }
        }
        return survey;
    }

    // True when the census shows a listening socket of ours besides the one
    // just claimed.
    bool another_of_ours_listens() {
        struct stat own {};
        if (::fstat(socket_.get(), &own) != 0) return false;
        const auto sockets = census_();
        if (!sockets) return false;
        return std::any_of(sockets->begin(), sockets->end(), [&](const AbstractSocket& socket) {
            return socket.owner == ::getuid() && socket.listening &&
                   socket.inode != static_cast<unsigned long>(own.st_ino) &&
                   names_.rank(socket.name).has_value();
        });
    }

    // A kernel without a census: down the series, passing over every name
    // whose holder cannot be shown to be this user.
    InstanceRole claim_in_order(const std::string& message, Clock::time_point deadline) {
        for (std::uint32_t slot = 1; slot <= slots_tried_in_order; ++slot) {
            name_ = names_.slot(slot);
            std::optional<Clock::time_point> refused_since;
            bool next_slot = false;
            while (!next_slot) {
                switch (bind_and_listen()) {
                    case BindResult::bound:
                        return InstanceRole::first;
                    case BindResult::failed:
                        return cannot_claim(os_error(bind_error_).message);
                    case BindResult::in_use:
                        break;
                }
                const HandoverOutcome outcome = send_handover_to(name_, message, deadline);
                if (auto ended = ended_by(outcome)) return *ended;
                if (outcome == HandoverOutcome::not_ours || outcome == HandoverOutcome::busy) {
                    next_slot = true;
                    continue;
                }
                if (outcome == HandoverOutcome::refused) {
                    // Bound a moment ago and not listening yet, or never.
                    if (!refused_since) refused_since = Clock::now();
                    next_slot = Clock::now() - *refused_since >= times_.refused_grace;
                }
                if (Clock::now() + retry_pause >= deadline) return unanswered();
                if (!next_slot) pause();
            }
        }
        return cannot_claim("every name it tried is held by something else");
    }

    BindResult bind_and_listen() {
        UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        const AbstractAddress address = abstract_address(name_);
        if (!socket.valid() ||
            ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address.address),
                   address.length) != 0 ||
            ::listen(socket.get(), SOMAXCONN) != 0) {
            bind_error_ = errno;
            return bind_error_ == EADDRINUSE ? BindResult::in_use : BindResult::failed;
        }
        socket_ = std::move(socket);
        return BindResult::bound;
    }

    HandoverOutcome send_handover_to(const std::string& name, const std::string& message,
                                     Clock::time_point deadline) {
        const AbstractAddress address = abstract_address(name);
        return send_handover(address.address, address.length, message, deadline);
    }

    // A little more than the retry pause, different for each launch, so that
    // launches that gave way to each other do not meet again in step.
    void pause() {
        std::uniform_int_distribution<int> extra(0, static_cast<int>(retry_pause.count()));
        std::this_thread::sleep_for(retry_pause + std::chrono::milliseconds(extra(jitter_)));
    }

    void say(const std::string& text) { report_ << text << std::endl; }

    // The outcomes that end a launch's claim, whichever way it found the instance.
    std::optional<InstanceRole> ended_by(HandoverOutcome outcome) {
        switch (outcome) {
            case HandoverOutcome::read:
                return InstanceRole::handed_over;
            case HandoverOutcome::unanswered:
                return unanswered();
            case HandoverOutcome::declined:
                return declined();
            case HandoverOutcome::busy:
            case HandoverOutcome::closed:
            case HandoverOutcome::not_ours:
            case HandoverOutcome::refused:
                return std::nullopt;
        }
        return std::nullopt;
    }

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
        socket_.reset();
        say("Kinetta cannot claim its single-instance socket @" + name_ + " (" + why +
            "): another instance may start beside this one");
        return InstanceRole::alone;
    }

    InstanceNames names_;
    AbstractSocketCensus census_;
    HandoverLimits limits_;
    ClaimTimes times_;
    std::ostream& report_;
    std::minstd_rand jitter_;

    std::string name_;  // the one claimed, or last tried
    int bind_error_ = 0;
    UniqueFd socket_;   // bound and listening, until someone receives
    std::optional<HandoverListener> listener_;
};

}  // namespace

std::unique_ptr<SingleInstance> make_unix_single_instance(InstanceNames names,
                                                          AbstractSocketCensus census,
                                                          HandoverLimits limits, ClaimTimes times,
                                                          std::ostream& report) {
    return std::make_unique<UnixSingleInstance>(std::move(names), std::move(census), limits,
                                                times, report);
}

}  // namespace kinetta
