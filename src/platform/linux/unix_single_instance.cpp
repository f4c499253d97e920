#include "platform/linux/unix_single_instance.h"

#include <glib.h>
#include <sys/random.h>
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
// An instance without a name tries to claim one at most this seldom.
constexpr auto longest_retry_alone = std::chrono::milliseconds(60'000);
// Without a census, how far down the series an instance without a name
// looks on each try: a try must not hold up its main loop for long.
constexpr std::uint32_t slots_tried_quietly = 1024;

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

// What is known of a name's holder before anything is sent to it.
enum class Holder { ours, unknown };

// What one hand-over means to the claim, the same whichever way the name
// was found.
enum class Next {
    handed_over,
    declined,
    unanswered,
    no_socket,
    again,      // an instance of this user's is there and alive: try it again
    pass_over,  // another user's
    wait,       // takes no connection and is not known to be ours: wait out the grace
};

Next next_after(HandoverOutcome outcome, Holder holder) {
    switch (outcome) {
        case HandoverOutcome::read:
            return Next::handed_over;
        case HandoverOutcome::declined:
            return Next::declined;
        // Said only once a socket of this user's took the connection.
        case HandoverOutcome::unanswered:
            return Next::unanswered;
        case HandoverOutcome::no_socket:
            return Next::no_socket;
        case HandoverOutcome::closed:
            return Next::again;
        case HandoverOutcome::not_ours:
            return Next::pass_over;
        // A full queue shows nobody's socket: only the census can tell it is ours.
        case HandoverOutcome::busy:
            return holder == Holder::ours ? Next::again : Next::wait;
        // Nothing listens: a launch between binding and listening, or a name
        // held and never listened on.
        case HandoverOutcome::refused:
            return Next::wait;
    }
    return Next::wait;
}

// What one claim has learnt so far.
struct Attempt {
    Clock::time_point deadline;
    // A socket shown to be this user's took the connection, or queued it.
    bool reached_ours = false;
    std::map<std::string, Clock::time_point> waiting_since;  // names that took no connection
    std::set<std::string> passed_over;  // without a census: another's, or waited out
};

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
                  static_cast<unsigned>(Clock::now().time_since_epoch().count())),
          next_retry_(times.retry_alone) {}

    ~UnixSingleInstance() override {
        if (retry_source_ != 0) g_source_remove(retry_source_);
    }

    InstanceRole claim(const std::string& message) override {
        Attempt attempt;
        attempt.deadline = Clock::now() + times_.answer_wait;
        std::optional<std::string> lost;  // bound by someone between a census and our bind
        bool contested = false;           // another user takes the lowest free names
        while (true) {
            auto sockets = census_ ? census_() : std::nullopt;
            if (!sockets) return claim_in_order(message, attempt);
            const Survey survey = survey_of(*sockets);
            if (lost && survey.held_by_others.count(*lost) != 0) contested = true;
            lost.reset();

            if (survey.running) {
                const HandoverOutcome outcome =
                    send_handover_to(*survey.running, message, attempt.deadline);
                if (auto ended = ended_by(next_after(outcome, Holder::ours), attempt)) {
                    return *ended;
                }
            } else {
                // A name the other user cannot foresee once it races us for the lowest.
                name_ = contested ? unforeseeable_name() : lowest_name_left(survey, attempt);
                switch (bind_and_listen()) {
                    case BindResult::failed:
                        return cannot_claim(os_error(bind_error_).message);
                    case BindResult::in_use:
                        lost = name_;  // the next census says by whom
                        break;
                    case BindResult::bound:
                        if (!another_of_ours_listens()) return InstanceRole::first;
                        // Launches at once that each missed the other: give
                        // way, then meet at the one left.
                        socket_.reset();
                        break;
                }
            }
            if (Clock::now() + retry_pause >= attempt.deadline) return out_of_time(attempt);
            pause();
        }
    }

    void on_message(std::function<void(std::string)> receiver) override {
        listener_.emplace(std::move(receiver), limits_);
        if (socket_.valid()) {
            listener_->listen_on(std::move(socket_));
        } else {
            try_again_later();
        }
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

    // The lowest name held by no other user, nor by a socket of ours that
    // has been waited on for the grace without listening.
    std::string lowest_name_left(const Survey& survey, Attempt& attempt) {
        std::set<std::string> passed_over = survey.held_by_others;
        for (const auto& name : survey.held_not_listening) {
            if (waited_out(attempt, name)) passed_over.insert(name);
        }
        std::uint32_t slot = 1;
        while (passed_over.count(names_.slot(slot)) != 0) ++slot;
        return names_.slot(slot);
    }

    std::string unforeseeable_name() {
        std::uint32_t drawn = 0;
        if (::getrandom(&drawn, sizeof drawn, GRND_NONBLOCK) != sizeof drawn) drawn = jitter_();
        return names_.slot(1 + drawn % InstanceNames::last_slot);
    }

    // True once `name` has taken no connection for the grace, counted from
    // the first time this claim found it so.
    bool waited_out(Attempt& attempt, const std::string& name) const {
        const auto now = Clock::now();
        const auto since = attempt.waiting_since.try_emplace(name, now).first->second;
        return now - since >= times_.refused_grace;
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

    // Without a census: down the series from its first name, handing over to
    // the first holder that shows itself to be this user's and passing over
    // those shown to be another's. The first free name is bound at once but
    // kept as the claim only when every name before it has shown whose it is
    // or has taken no connection for the grace, all waited on together: until
    // then one of them may be a launch between binding and listening, and the
    // claim gives way to it.
    InstanceRole claim_in_order(const std::string& message, Attempt& attempt) {
        while (true) {
            bool waiting = false;  // on a name before ours
            for (std::uint32_t slot = 1; slot <= InstanceNames::last_slot; ++slot) {
                const std::string name = names_.slot(slot);
                if (socket_.valid() && name == name_) break;
                if (attempt.passed_over.count(name) != 0) continue;
                if (!socket_.valid()) {
                    name_ = name;
                    const BindResult bound = bind_and_listen();
                    if (bound == BindResult::failed) {
                        return cannot_claim(os_error(bind_error_).message);
                    }
                    if (bound == BindResult::bound) break;
                }
                const Next next =
                    next_after(send_handover_to(name, message, attempt.deadline), Holder::unknown);
                if (auto ended = ended_by(next, attempt)) return *ended;
                if (next == Next::again) {
                    socket_.reset();  // meet at that one
                    waiting = true;
                    break;
                }
                if (next == Next::pass_over || waited_out(attempt, name)) {
                    attempt.passed_over.insert(name);
                } else {
                    waiting = true;
                }
                if (Clock::now() >= attempt.deadline) return out_of_time(attempt);
            }
            if (socket_.valid() && !waiting) return InstanceRole::first;
            if (Clock::now() + retry_pause >= attempt.deadline) return out_of_time(attempt);
            pause();
        }
    }

    // An instance without a name, on its main loop: claims one without
    // waiting on anyone, unless an instance of this user's already listens.
    bool claim_quietly() {
        if (const auto sockets = census_ ? census_() : std::nullopt) {
            if (survey_of(*sockets).running) return false;
            name_ = unforeseeable_name();
            if (bind_and_listen() != BindResult::bound) return false;
            if (!another_of_ours_listens()) return true;
            socket_.reset();
            return false;
        }
        for (std::uint32_t slot = 1; slot <= slots_tried_quietly; ++slot) {
            name_ = names_.slot(slot);
            const BindResult bound = bind_and_listen();
            if (bound != BindResult::in_use) return bound == BindResult::bound;
        }
        return false;
    }

    void try_again_later() {
        retry_source_ = g_timeout_add(static_cast<guint>(next_retry_.count()), on_retry, this);
    }

    static gboolean on_retry(gpointer data) {
        auto* self = static_cast<UnixSingleInstance*>(data);
        self->retry_source_ = 0;
        if (self->claim_quietly()) {
            self->listener_->listen_on(std::move(self->socket_));
        } else {
            // Less and less often: the program may run like this all day.
            self->next_retry_ = std::min(self->next_retry_ * 2, longest_retry_alone);
            self->try_again_later();
        }
        return G_SOURCE_REMOVE;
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

    // The outcomes that end a claim; a name held meanwhile is let go.
    std::optional<InstanceRole> ended_by(Next next, Attempt& attempt) {
        switch (next) {
            case Next::handed_over:
                socket_.reset();
                return InstanceRole::handed_over;
            case Next::declined:
                return declined();
            case Next::unanswered:
                return unanswered();
            case Next::no_socket:
                return cannot_claim("no socket can be made to reach the running instance");
            case Next::again:
                attempt.reached_ours = true;
                return std::nullopt;
            case Next::pass_over:
            case Next::wait:
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Only a socket shown to be this user's that took the connection and did
    // not answer makes "already running"; a name held past names that never
    // showed whose they are is still a claim.
    InstanceRole out_of_time(const Attempt& attempt) {
        if (attempt.reached_ours) return unanswered();
        if (socket_.valid()) return InstanceRole::first;
        return cannot_claim("no name of its own stays free");
    }

    InstanceRole unanswered() {
        socket_.reset();
        say("Kinetta is already running but does not answer: this launch ends without starting "
            "another instance");
        return InstanceRole::unanswered;
    }

    InstanceRole declined() {
        socket_.reset();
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
    std::chrono::milliseconds next_retry_;  // without a name: when to try again
    unsigned retry_source_ = 0;             // main-loop source id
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
