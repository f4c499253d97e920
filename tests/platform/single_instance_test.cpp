// The single-instance claim on real abstract sockets, with the running
// instance's side on the GLib main loop of the test, later launches on
// threads of their own and another user's processes forked as nobody.

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/linux/handover_frame.h"
#include "platform/linux/handover_listener.h"
#include "platform/linux/abstract_socket_census.h"
#include "platform/linux/instance_names.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/unique_fd.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kIdentifier = "nz.example.kinetta";

// A scope of its own for each test, apart from every other test run and
// from a Kinetta the user may be running.
std::string fresh_scope() {
    static std::atomic<int> count{0};
    return "single-instance-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

InstanceNames fresh_names() { return InstanceNames(kIdentifier, ::getuid(), fresh_scope()); }

// Where the first launch of a fresh scope is found while no one else holds
// any of its names.
std::string first_name(const InstanceNames& names) { return names.slot(1); }

// Turns the main loop until `done` holds; false when it never does.
bool turn_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Turns the main loop until it has nothing ready to do.
void turn_until_idle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// One launch of the program: its claim, and what it received as the first.
struct Launch {
    explicit Launch(const InstanceNames& names, HandoverLimits limits = {}, ClaimTimes times = {},
                    AbstractSocketCensus census = abstract_sockets_from_kernel)
        : instance(make_unix_single_instance(names, std::move(census), limits, times, report)) {}

    InstanceRole claim(const std::string& message = "launch") {
        const InstanceRole role = instance->claim(message);
        if (role == InstanceRole::first || role == InstanceRole::alone) receive();
        return role;
    }

    void receive() {
        instance->on_message([this](std::string data) { received.push_back(std::move(data)); });
    }

    std::ostringstream report;
    std::unique_ptr<SingleInstance> instance;
    std::vector<std::string> received;
};

// A later launch waits for the first to answer, so it claims on a thread
// while the first instance's loop turns here.
InstanceRole claim_while_turning(Launch& launch, const std::string& message) {
    auto role = std::async(std::launch::async, [&] { return launch.claim(message); });
    EXPECT_TRUE(turn_until([&] { return role.wait_for(0s) == std::future_status::ready; }));
    return role.get();
}

// A second launch hands over, and the first receives exactly its message.
void expect_hand_over(Launch& first, const InstanceNames& names, const std::string& message,
                      const AbstractSocketCensus& census = abstract_sockets_from_kernel) {
    Launch second(names, HandoverLimits{}, ClaimTimes{}, census);
    ASSERT_EQ(claim_while_turning(second, message), InstanceRole::handed_over)
        << second.report.str();
    ASSERT_FALSE(first.received.empty());
    EXPECT_EQ(first.received.back(), message);
    EXPECT_EQ(second.report.str(), "");
}

sockaddr_un address_of(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A client of the running instance's socket that sends what the test says.
UniqueFd connect_to(const std::string& name) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    const sockaddr_un address = address_of(name, length);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
    return fd;
}

void send_all(const UniqueFd& client, const std::string& bytes) {
    ASSERT_EQ(::send(client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

bool closed_by_peer(const UniqueFd& client) {
    char byte;
    return ::recv(client.get(), &byte, 1, MSG_DONTWAIT) == 0;
}

bool answered(const UniqueFd& client) {
    char byte = 0;
    return ::recv(client.get(), &byte, 1, MSG_DONTWAIT) == 1 && byte == handover_answer;
}

// A socket listening at `name`, for a listener of the test's own.
UniqueFd listening_at(const std::string& name) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    socklen_t length = 0;
    const sockaddr_un address = address_of(name, length);
    EXPECT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(socket.get(), SOMAXCONN), 0);
    return socket;
}

TEST(SingleInstance, ASecondLaunchHandsOverItsMessageToTheFirst) {
    const InstanceNames names = fresh_names();
    Launch first(names);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    expect_hand_over(first, names, std::string("/home/ana|kinetta\0", 18));
    expect_hand_over(first, names, std::string("/tmp/\xFF|kinetta|--file=\xE9t\xE9.txt\0", 31));
    EXPECT_EQ(first.report.str(), "");
}

// A message longer than a hand-over carries is turned down once, unread:
// the launch takes that as final and says so, and nothing cut arrives.
TEST(SingleInstance, AMessageOverTheLimitIsTurnedDownOnceAndNothingCutArrives) {
    struct Case {
        const char* what;
        std::size_t bytes;
        InstanceRole role;
    };
    const std::vector<Case> cases = {
        {"at the limit", handover_max_bytes, InstanceRole::handed_over},
        {"one byte over", handover_max_bytes + 1, InstanceRole::declined},
        {"as long as a long command line", 1'000'000, InstanceRole::handed_over},
        {"turned down while it is still being sent", handover_max_bytes + 1'000'000,
         InstanceRole::declined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InstanceNames names = fresh_names();
        Launch first(names);
        ASSERT_EQ(first.claim(), InstanceRole::first);
        Launch second(names);
        const std::string message(c.bytes, 'a');
        EXPECT_EQ(claim_while_turning(second, message), c.role) << second.report.str();
        turn_until_idle();
        if (c.role == InstanceRole::handed_over) {
            EXPECT_EQ(first.received, std::vector<std::string>{message});
            EXPECT_EQ(second.report.str(), "");
        } else {
            EXPECT_TRUE(first.received.empty()) << first.received.size();
            EXPECT_EQ(second.report.str(),
                      "Kinetta is already running but turned down this launch's message as too "
                      "long: this launch ends without starting another instance\n");
        }
        EXPECT_EQ(first.report.str(), "");
    }
}

// Any sender hears the refusal as soon as the header shows the length, and
// the connection ends there.
TEST(SingleInstance, AFrameAnnouncingTooMuchIsAnsweredWithARefusalAndClosed) {
    const InstanceNames names = fresh_names();
    Launch first(names);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    UniqueFd client = connect_to(first_name(names));
    send_all(client, handover_frame(std::string(handover_max_bytes + 1, 'b')).substr(0, 4'000));
    turn_until_idle();
    char answer = 0;
    EXPECT_EQ(::recv(client.get(), &answer, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(answer, handover_refusal);
    // Closed with what it did not read: reset rather than ended.
    EXPECT_EQ(::recv(client.get(), &answer, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_TRUE(first.received.empty());
}

// The claim is the bound name: the system gives it up with the process, so
// nothing is left behind to stand in the next first instance's way.
TEST(SingleInstance, OnceTheFirstInstanceEndsTheNextLaunchIsTheFirst) {
    const InstanceNames names = fresh_names();
    auto first = std::make_unique<Launch>(names);
    ASSERT_EQ(first->claim(), InstanceRole::first);
    first.reset();
    Launch next(names);
    EXPECT_EQ(next.claim(), InstanceRole::first) << next.report.str();
    expect_hand_over(next, names, "to the next one");
}

// A stopped first instance (its loop does not turn here) still holds the
// claim: every launch gives up after its wait, says so, and none starts.
TEST(SingleInstance, LaunchesThatGetNoAnswerEndWithoutStartingAnotherInstance) {
    const InstanceNames names = fresh_names();
    Launch first(names);
    ASSERT_EQ(first.claim(), InstanceRole::first);

    ClaimTimes short_wait;
    short_wait.answer_wait = 300ms;
    std::vector<std::unique_ptr<Launch>> launches;
    std::vector<std::future<InstanceRole>> roles;
    for (int i = 0; i < 5; ++i) {
        launches.push_back(std::make_unique<Launch>(names, HandoverLimits{}, short_wait));
        roles.push_back(std::async(std::launch::async, [&launch = *launches.back(), i] {
            return launch.claim("stopped " + std::to_string(i));
        }));
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(roles[i].get(), InstanceRole::unanswered);
        EXPECT_EQ(launches[i]->report.str(),
                  "Kinetta is already running but does not answer: this launch ends without "
                  "starting another instance\n");
    }

    // Once it runs again, the instance still reads what they sent.
    ASSERT_TRUE(turn_until([&] { return first.received.size() == launches.size(); }));
    std::sort(first.received.begin(), first.received.end());
    EXPECT_EQ(first.received.front(), "stopped 0");
    EXPECT_EQ(first.received.back(), "stopped 4");
}

// Claims while every descriptor is taken, so that no socket can be made.
InstanceRole claim_without_descriptors(Launch& launch) {
    rlimit saved{};
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<UniqueFd> filler;
    rlimit lowered = saved;
    lowered.rlim_cur = 64;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    while (true) {
        UniqueFd spare(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!spare.valid()) break;
        filler.push_back(std::move(spare));
    }
    const InstanceRole role = launch.instance->claim("launch");
    filler.clear();
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    return role;
}

// No socket can be made (out of descriptors): the launch runs on its own
// and says so.
TEST(SingleInstance, AClaimThatCannotBeMadeSoundIsSaidOnStandardError) {
    const InstanceNames names = fresh_names();
    Launch launch(names);
    EXPECT_EQ(claim_without_descriptors(launch), InstanceRole::alone);
    EXPECT_TRUE(launch.report.str().starts_with(
        "Kinetta cannot claim its single-instance socket @" + first_name(names) + " ("))
        << launch.report.str();
    EXPECT_TRUE(launch.report.str().ends_with("): another instance may start beside this one\n"))
        << launch.report.str();
}

// Whether the kernel's census shows a socket that `matches`.
bool census_shows(const std::function<bool(const AbstractSocket&)>& matches) {
    const auto sockets = abstract_sockets_from_kernel();
    return sockets && std::any_of(sockets->begin(), sockets->end(), matches);
}

AbstractSocketCensus no_census() {
    return [] { return std::optional<std::vector<AbstractSocket>>(); };
}

// An instance that had to run without a name keeps trying on its main loop,
// and once it holds one later launches reach it rather than start beside it.
TEST(SingleInstance, AnInstanceWithoutANameKeepsTryingUntilLaterLaunchesReachIt) {
    for (const bool census : {true, false}) {
        SCOPED_TRACE(census ? "with the kernel's census" : "without a census");
        const AbstractSocketCensus looks = census ? abstract_sockets_from_kernel : no_census();
        const InstanceNames names = fresh_names();
        ClaimTimes times;
        times.retry_alone = 10ms;
        Launch alone(names, HandoverLimits{}, times, looks);
        ASSERT_EQ(claim_without_descriptors(alone), InstanceRole::alone);
        alone.receive();
        ASSERT_TRUE(turn_until([&] {
            return census_shows([&](const AbstractSocket& socket) {
                return socket.owner == ::getuid() && socket.listening &&
                       names.rank(socket.name).has_value();
            });
        }));
        expect_hand_over(alone, names, "once it holds a name", looks);
    }
}

// A name of this user's own that is bound and never listened on (a stuck
// process) is passed over once it has stayed so for a while; launches then
// meet at the next name at once.
TEST(SingleInstance, AStuckNameOfThisUsersIsPassedOver) {
    const InstanceNames names = fresh_names();
    UniqueFd stuck(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    const sockaddr_un address = address_of(names.slot(1), length);
    ASSERT_EQ(::bind(stuck.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);

    ClaimTimes times;
    times.refused_grace = 100ms;
    Launch first(names, HandoverLimits{}, times);
    ASSERT_EQ(first.claim(), InstanceRole::first) << first.report.str();
    EXPECT_EQ(first.report.str(), "");
    expect_hand_over(first, names, "past the stuck name");
}

// Every launch of one user meets at the same names; other users, other
// scopes (test runs side by side) and other programs never do, a long
// identifier still fits, and the names earlier builds held are known.
TEST(SingleInstanceNames, OnlyTheIdentifierTheUserTheSlotAndTheScopeCount) {
    const InstanceNames ours(kIdentifier, 1000);
    EXPECT_EQ(InstanceNames(kIdentifier, 1000).slot(1), ours.slot(1));
    EXPECT_NE(ours.slot(2), ours.slot(1));
    EXPECT_EQ(ours.slot(1).find('\0'), std::string::npos);

    const std::string key(32, 'a');
    struct Case {
        const char* what;
        std::string name;
        std::optional<std::uint32_t> rank;
    };
    const std::vector<Case> cases = {
        {"slot 1", ours.slot(1), 1},
        {"slot 12", ours.slot(12), 12},
        {"an earlier build's name without a key", ours.earlier_without_key(), 0},
        {"an earlier build's keyed name", ours.earlier_with_key(key), 0},
        {"another user's", InstanceNames(kIdentifier, 1001).slot(1), std::nullopt},
        {"another user's, ours as its prefix", InstanceNames(kIdentifier, 10000).slot(1),
         std::nullopt},
        {"another user's earlier name", InstanceNames(kIdentifier, 10000).earlier_without_key(),
         std::nullopt},
        {"another program's", InstanceNames("nz.example.other", 1000).slot(1), std::nullopt},
        {"a test run's", InstanceNames(kIdentifier, 1000, "/home/a").slot(1), std::nullopt},
        {"a test run's earlier name", InstanceNames(kIdentifier, 1000, "/home/a")
                                          .earlier_with_key(key), std::nullopt},
        {"a key that is not one", ours.earlier_with_key("A" + key.substr(1)), std::nullopt},
        {"a slot 0", ours.earlier_without_key() + "-n0", std::nullopt},
        {"a slot with a leading 0", ours.earlier_without_key() + "-n01", std::nullopt},
        {"a slot that is not a number", ours.earlier_without_key() + "-n1x", std::nullopt},
        {"more after a slot", ours.slot(1) + "-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ours.rank(c.name), c.rank);
    }

    const InstanceNames scoped(kIdentifier, 1000, "/home/a");
    EXPECT_EQ(scoped.rank(scoped.slot(3)), 3u);
    EXPECT_EQ(scoped.rank(scoped.earlier_with_key(key)), 0u);
    EXPECT_EQ(scoped.rank(ours.slot(3)), std::nullopt);
    EXPECT_NE(InstanceNames(kIdentifier, 1000, "/home/b").slot(1), scoped.slot(1));

    // Whole, slot and scope included, however long the identifier.
    const InstanceNames longest(std::string(500, 'x'), static_cast<uid_t>(-2),
                                std::string(500, 's'));
    EXPECT_LT(longest.slot(999'999'999).size(), sizeof(sockaddr_un::sun_path) - 1);
    EXPECT_LT(longest.earlier_with_key(key).size(), sizeof(sockaddr_un::sun_path) - 1);
    EXPECT_EQ(longest.rank(longest.slot(999'999'999)), 999'999'999u);
}

HandoverLimits quick_time_out() {
    HandoverLimits limits;
    limits.idle_timeout = 50ms;
    return limits;
}

HandoverLimits four_held_without_time_out() {
    HandoverLimits limits;
    limits.max_connections = 4;
    limits.idle_timeout = 1h;
    return limits;
}

// A launch sends its whole message at once: a connection that stays silent
// or stops half-way is closed, and the next launch still gets through.
TEST(SingleInstanceConnections, SilentAndHalfSentConnectionsAreClosedAfterATimeOut) {
    const InstanceNames names = fresh_names();
    Launch first(names, quick_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    const std::string frame = handover_frame("a message that never ends");
    std::vector<UniqueFd> clients;
    for (const std::string& sent : {std::string(), frame.substr(0, 3), frame.substr(0, 12)}) {
        clients.push_back(connect_to(first_name(names)));
        send_all(clients.back(), sent);
    }
    EXPECT_TRUE(
        turn_until([&] { return std::all_of(clients.begin(), clients.end(), closed_by_peer); }));
    EXPECT_TRUE(first.received.empty());
    expect_hand_over(first, names, "after the idle ones");
}

// Only a few connections are held; the oldest that has sent nothing gives
// way first, before one that has begun its message.
TEST(SingleInstanceConnections, OnlyAFewConnectionsAreHeldAndTheOldestSilentOneGivesWay) {
    const InstanceNames names = fresh_names();
    Launch first(names, four_held_without_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    std::vector<UniqueFd> clients;
    clients.push_back(connect_to(first_name(names)));
    send_all(clients.back(), handover_frame("begun").substr(0, 10));
    for (int i = 0; i < 10; ++i) clients.push_back(connect_to(first_name(names)));
    turn_until_idle();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(closed_by_peer(clients[i]), i >= 1 && i <= 7);
    }
    expect_hand_over(first, names, "past the idle ones");
}

// A whole message that is waiting is read before any connection is let go,
// wherever it stands among a crowd of silent ones, and is answered.
TEST(SingleInstanceConnections, AWholeMessageIsReadBeforeAnyConnectionGivesWay) {
    struct Case {
        const char* what;
        int silent_before;
        int silent_after;
    };
    const std::vector<Case> cases = {
        {"then a crowd", 0, 40},
        {"behind a crowd", 40, 0},
        {"amid a crowd", 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InstanceNames names = fresh_names();
        Launch first(names, four_held_without_time_out());
        ASSERT_EQ(first.claim(), InstanceRole::first);

        std::vector<UniqueFd> silent;
        for (int i = 0; i < c.silent_before; ++i) silent.push_back(connect_to(first_name(names)));
        UniqueFd launch = connect_to(first_name(names));
        send_all(launch, handover_frame("the real launch"));
        for (int i = 0; i < c.silent_after; ++i) silent.push_back(connect_to(first_name(names)));

        turn_until_idle();
        EXPECT_EQ(first.received, std::vector<std::string>{"the real launch"});
        EXPECT_TRUE(answered(launch));
    }
}

TEST(SingleInstanceConnections, FortyLaunchesAtOnceAreAllRead) {
    const InstanceNames names = fresh_names();
    Launch first(names);
    ASSERT_EQ(first.claim(), InstanceRole::first);

    constexpr int count = 40;
    std::vector<std::unique_ptr<Launch>> launches;
    std::vector<std::future<InstanceRole>> roles;
    for (int i = 0; i < count; ++i) {
        launches.push_back(std::make_unique<Launch>(names));
        roles.push_back(std::async(std::launch::async, [&launch = *launches.back(), i] {
            return launch.claim("launch " + std::to_string(i));
        }));
    }
    ASSERT_TRUE(turn_until([&] {
        return std::all_of(roles.begin(), roles.end(), [](const auto& role) {
            return role.wait_for(0s) == std::future_status::ready;
        });
    }));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(roles[i].get(), InstanceRole::handed_over);
        EXPECT_EQ(launches[i]->report.str(), "");
    }
    EXPECT_EQ(first.received.size(), static_cast<std::size_t>(count));
}

// Out of descriptors, accepting fails while the socket stays readable: the
// instance pauses rather than spin, then takes the waiting launch.
TEST(SingleInstanceConnections, AcceptingThatFailsPausesInsteadOfSpinning) {
    const InstanceNames names = fresh_names();
    Launch first(names);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    turn_until_idle();
    UniqueFd waiting = connect_to(first_name(names));

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<UniqueFd> filler;
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(highest) + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    while (true) {
        UniqueFd spare(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!spare.valid()) break;
        filler.push_back(std::move(spare));
    }

    int turns_with_work = 0;
    for (int i = 0; i < 200; ++i) turns_with_work += g_main_context_iteration(nullptr, FALSE);

    filler.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_LE(turns_with_work, 3);

    send_all(waiting, handover_frame("waited"));
    ASSERT_TRUE(turn_until([&] { return !first.received.empty(); }));
    EXPECT_EQ(first.received.front(), "waited");
}

// A launch whose connection was taken while it had sent nothing yet, and
// whose message then arrives just as a crowd comes in: the crowd is accepted
// first on the next turn, and the message must still be read before the
// silent connections give way.
TEST(SingleInstanceConnections, AMessageArrivingAfterItsConnectionWasTakenIsReadBeforeACrowd) {
    const InstanceNames names = fresh_names();
    Launch first(names, four_held_without_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    UniqueFd launch = connect_to(first_name(names));
    turn_until_idle();
    ASSERT_FALSE(closed_by_peer(launch));
    send_all(launch, handover_frame("sent after it was taken"));
    std::vector<UniqueFd> crowd;
    for (int i = 0; i < 40; ++i) crowd.push_back(connect_to(first_name(names)));

    turn_until_idle();
    EXPECT_EQ(first.received, std::vector<std::string>{"sent after it was taken"});
    EXPECT_TRUE(answered(launch));
}

// A sender that announces the longest message and sends it slowly: the
// running instance holds about what has arrived, never the length announced,
// and still takes the message once it is whole.
TEST(SingleInstanceConnections, AMessageSentSlowlyHoldsOnlyWhatHasArrived) {
    const std::string name = fresh_scope();
    std::vector<std::string> received;
    HandoverListener running([&](std::string data) { received.push_back(std::move(data)); });
    running.listen_on(listening_at(name));
    const std::string data(handover_max_bytes, 'm');
    const std::string frame = handover_frame(data);

    UniqueFd sender = connect_to(name);
    std::size_t sent = 0;
    for (const std::size_t piece : {8, 100, 4'000, 50'000, 50'000, 50'000}) {
        send_all(sender, frame.substr(sent, piece));
        sent += piece;
        turn_until_idle();
        SCOPED_TRACE(sent);
        EXPECT_GE(running.bytes_held_for_frames(), sent) << "what arrived was not read";
        EXPECT_LE(running.bytes_held_for_frames(), 2 * sent + 1'024);
    }

    std::thread rest([&] { send_all(sender, frame.substr(sent)); });
    EXPECT_TRUE(turn_until([&] { return !received.empty(); }));
    rest.join();
    EXPECT_TRUE(received == std::vector<std::string>{data}) << "the message arrived changed";
    EXPECT_TRUE(turn_until([&] { return answered(sender); }));
    EXPECT_EQ(running.bytes_held_for_frames(), 0u);
}

// Another user's processes, for the tests that need one: the tests run as
// root in CI, which may become anyone.
constexpr uid_t kAnotherUser = 65534;  // nobody

bool can_be_another_user() { return ::getuid() == 0; }

// Runs `body` in a child process as kAnotherUser; what it writes to the
// descriptor it is given comes out of `next_byte`, and what `send` sends
// comes in on the other. The child is ended with the object. Only system
// calls in `body`: the child of a threaded process.
class AnotherUsersProcess {
  public:
    explicit AnotherUsersProcess(const std::function<void(int from_parent, int to_parent)>& body) {
        int up[2];
        int down[2];
        if (::pipe2(up, O_CLOEXEC) != 0) return;
        if (::pipe2(down, O_CLOEXEC) != 0) {
            ::close(up[0]);
            ::close(up[1]);
            return;
        }
        from_child_ = UniqueFd(up[0]);
        to_child_ = UniqueFd(down[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0) ::_exit(2);
            body(down[0], up[1]);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
    }
    ~AnotherUsersProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    // The next byte the child wrote, waiting for it while the loop turns;
    // 0 when none came.
    char next_byte() {
        char byte = 0;
        turn_until([&] {
            pollfd ready{from_child_.get(), POLLIN, 0};
            return ::poll(&ready, 1, 0) == 1;
        });
        if (::read(from_child_.get(), &byte, 1) != 1) return 0;
        return byte;
    }

    bool send(const void* bytes, std::size_t size) {
        return ::write(to_child_.get(), bytes, size) == static_cast<ssize_t>(size);
    }

  private:
    pid_t pid_ = -1;
    UniqueFd from_child_;
    UniqueFd to_child_;
};

// How another user's process holds names of ours.
enum class Squat {
    bound_only,  // bound, never listened on
    full_queue,  // listened on with a backlog of 0, filled by a connection of its own
    answering,   // listened on, answering every message as a running instance would
};

const char* squat_name(Squat squat) {
    switch (squat) {
        case Squat::bound_only:
            return "bound, never listening";
        case Squat::full_queue:
            return "a backlog of 0, filled";
        case Squat::answering:
            return "answering as an instance";
    }
    return "";
}

// Another user's process that holds every one of `names` as `squat` says.
std::unique_ptr<AnotherUsersProcess> squatter(const std::vector<std::string>& names, Squat squat) {
    constexpr std::size_t most = 80;
    EXPECT_LE(names.size(), most);
    std::array<sockaddr_un, most> addresses{};
    std::array<socklen_t, most> lengths{};
    const std::size_t count = std::min(names.size(), most);
    for (std::size_t i = 0; i < count; ++i) addresses[i] = address_of(names[i], lengths[i]);

    auto holder = std::make_unique<AnotherUsersProcess>([&, squat, count](int, int to_parent) {
        std::array<pollfd, most> held{};
        bool holding = true;
        for (std::size_t i = 0; i < count && holding; ++i) {
            const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto* address = reinterpret_cast<const sockaddr*>(&addresses[i]);
            holding = ::bind(socket, address, lengths[i]) == 0;
            if (holding && squat == Squat::full_queue) {
                // One connection fills a queue of 0; the next finds it full.
                const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                const int more = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                holding = ::listen(socket, 0) == 0 && ::connect(filler, address, lengths[i]) == 0 &&
                          ::connect(more, address, lengths[i]) != 0 && errno == EAGAIN;
            } else if (holding && squat == Squat::answering) {
                holding = ::listen(socket, 64) == 0;
            }
            held[i] = pollfd{socket, POLLIN, 0};
        }
        const char said = holding ? 'h' : 'x';
        if (::write(to_parent, &said, 1) != 1 || !holding) return;
        while (true) {
            if (squat != Squat::answering || ::poll(held.data(), count, -1) <= 0) {
                ::pause();
                continue;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if ((held[i].revents & POLLIN) == 0) continue;
                const int client = ::accept(held[i].fd, nullptr, nullptr);
                if (client < 0) continue;
                char bytes[4096];
                if (::recv(client, bytes, sizeof bytes, 0) > 0) {
                    ::send(client, &handover_answer, 1, MSG_NOSIGNAL);
                }
                ::close(client);
            }
        }
    });
    EXPECT_EQ(holder->next_byte(), 'h') << "the other user could not hold the names";
    return holder;
}

std::vector<std::string> slots(const InstanceNames& names, std::uint32_t from, std::uint32_t to) {
    std::vector<std::string> found;
    for (std::uint32_t slot = from; slot <= to; ++slot) found.push_back(names.slot(slot));
    return found;
}

// Launches started at once, while this thread's loop turns for whichever of
// them becomes the first instance.
struct LaunchesAtOnce {
    LaunchesAtOnce(const InstanceNames& names, int count, ClaimTimes times = {},
                   const AbstractSocketCensus& census = abstract_sockets_from_kernel,
                   const std::function<void()>& meanwhile = {}) {
        std::vector<std::future<InstanceRole>> claims;
        for (int i = 0; i < count; ++i) {
            launches.push_back(std::make_unique<Launch>(names, HandoverLimits{}, times, census));
            claims.push_back(std::async(std::launch::async, [&launch = *launches.back(), i] {
                return launch.claim("at once " + std::to_string(i));
            }));
        }
        EXPECT_TRUE(turn_until([&] {
            if (meanwhile) meanwhile();
            return std::all_of(claims.begin(), claims.end(), [](const auto& claim) {
                return claim.wait_for(0s) == std::future_status::ready;
            });
        }));
        for (auto& claim : claims) roles.push_back(claim.get());
    }

    // Exactly one became the instance, every other handed over to it, and
    // nothing was said; answers the instance.
    Launch* one_instance() {
        Launch* first = nullptr;
        for (std::size_t i = 0; i < launches.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(launches[i]->report.str(), "");
            if (roles[i] == InstanceRole::first) {
                EXPECT_EQ(first, nullptr) << "a second instance";
                first = launches[i].get();
            } else {
                EXPECT_EQ(roles[i], InstanceRole::handed_over);
            }
        }
        EXPECT_NE(first, nullptr) << "no instance";
        if (first) {
            turn_until_idle();
            EXPECT_EQ(first->received.size(), launches.size() - 1);
        }
        return first;
    }

    std::vector<std::unique_ptr<Launch>> launches;
    std::vector<InstanceRole> roles;
};

ClaimTimes short_grace() {
    ClaimTimes times;
    times.refused_grace = 100ms;
    return times;
}

TEST(SingleInstance, LaunchesAtOnceMakeOneInstance) {
    for (const bool census : {true, false}) {
        SCOPED_TRACE(census ? "with the kernel's census" : "without a census");
        const InstanceNames names = fresh_names();
        LaunchesAtOnce launches(names, 12, {},
                                census ? abstract_sockets_from_kernel : no_census());
        if (Launch* first = launches.one_instance()) expect_hand_over(*first, names, "later");
    }
}

// A launch that claimed a name while the running instance was not yet in
// sight gives way to it once it is, and hands its message over.
TEST(SingleInstance, ALaunchThatMissedTheRunningInstanceGivesWayToIt) {
    const InstanceNames names = fresh_names();
    // The running one found the first name held when it claimed.
    Launch running(names, {}, {}, [names] {
        auto sockets = abstract_sockets_from_kernel();
        if (sockets) sockets->push_back(AbstractSocket{names.slot(1), 65534, 0, false});
        return sockets;
    });
    ASSERT_EQ(running.claim(), InstanceRole::first);

    auto looks = std::make_shared<int>(0);
    Launch late(names, {}, {}, [names, looks] {
        auto sockets = abstract_sockets_from_kernel();
        if (sockets && (*looks)++ == 0) {
            std::erase_if(*sockets, [&](const AbstractSocket& socket) {
                return names.rank(socket.name).has_value();
            });
        }
        return sockets;
    });
    EXPECT_EQ(claim_while_turning(late, "late"), InstanceRole::handed_over) << late.report.str();
    EXPECT_EQ(running.received, std::vector<std::string>{"late"});
    EXPECT_EQ(late.report.str(), "");
    expect_hand_over(running, names, "after the late one");
}

// An instance of an earlier build of this user's, at the name that build
// used, is where launches go after an upgrade: none starts beside it.
TEST(SingleInstanceUpgrade, AnInstanceOfAnEarlierBuildIsReached) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "the keyed name" : "the name without a key");
        const InstanceNames names = fresh_names();
        const std::string earlier = keyed ? names.earlier_with_key(key) : names.earlier_without_key();
        std::vector<std::string> received;
        HandoverListener running([&](std::string data) { received.push_back(std::move(data)); });
        running.listen_on(listening_at(earlier));

        LaunchesAtOnce launches(names, 3);
        for (std::size_t i = 0; i < launches.roles.size(); ++i) {
            EXPECT_EQ(launches.roles[i], InstanceRole::handed_over) << launches.launches[i]->report.str();
        }
        EXPECT_EQ(received.size(), 3u);
    }
}

// Another user holding names of ours, however it holds them, neither keeps
// launches from starting nor splits them: one instance, reached by the rest.
TEST(SingleInstanceSquatters, AnotherUsersNamesSplitNoLaunchesAndStopNone) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";
    for (const Squat squat : {Squat::bound_only, Squat::full_queue, Squat::answering}) {
        for (const bool census : {true, false}) {
            SCOPED_TRACE(std::string(squat_name(squat)) +
                         (census ? ", with the kernel's census" : ", without a census"));
            const InstanceNames names = fresh_names();
            auto held = slots(names, 1, 3);
            held.push_back(names.earlier_without_key());
            held.push_back(names.earlier_with_key("0123456789abcdef0123456789abcdef"));
            const auto holder = squatter(held, squat);

            LaunchesAtOnce launches(names, 3, short_grace(),
                                    census ? abstract_sockets_from_kernel : no_census());
            if (Launch* first = launches.one_instance()) expect_hand_over(*first, names, "later");
        }
    }
}

// The measured case: the instance ended, and another user took its name and
// every other name it could work out. The next launches still make one
// instance, which later launches reach.
TEST(SingleInstanceSquatters, TheNamesOfAnInstanceThatEndedAreTakenAndLaunchesStillMeet) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";
    for (const Squat squat : {Squat::bound_only, Squat::full_queue}) {
        SCOPED_TRACE(squat_name(squat));
        const InstanceNames names = fresh_names();
        {
            Launch ended(names);
            ASSERT_EQ(ended.claim(), InstanceRole::first);
        }
        auto held = slots(names, 1, 8);
        held.push_back(names.earlier_without_key());
        const auto holder = squatter(held, squat);

        LaunchesAtOnce launches(names, 3, short_grace());
        if (Launch* first = launches.one_instance()) expect_hand_over(*first, names, "later");
    }
}

// Another user's process that binds each name it is sent at once, and
// answers once it holds it: the other user racing launches for names.
class Racer {
  public:
    Racer()
        : process_([](int from_parent, int to_parent) {
              struct {
                  sockaddr_un address;
                  socklen_t length;
              } name{};
              while (::read(from_parent, &name, sizeof name) == sizeof name) {
                  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                  const auto* address = reinterpret_cast<const sockaddr*>(&name.address);
                  const char said = ::bind(socket, address, name.length) == 0 ? 'h' : 'x';
                  if (::write(to_parent, &said, 1) != 1) return;
              }
          }) {}

    // Returns once the other user holds `name`.
    void take(const std::string& name) {
        struct {
            sockaddr_un address;
            socklen_t length;
        } sent{};
        sent.address = address_of(name, sent.length);
        ASSERT_TRUE(process_.send(&sent, sizeof sent));
        EXPECT_EQ(process_.next_byte(), 'h') << name;
    }

  private:
    AnotherUsersProcess process_;
};

std::string lowest_free(const InstanceNames& names, const std::vector<AbstractSocket>& sockets) {
    std::set<std::string> held;
    for (const AbstractSocket& socket : sockets) held.insert(socket.name);
    std::uint32_t slot = 1;
    while (held.count(names.slot(slot)) != 0) ++slot;
    return names.slot(slot);
}

// The measured case: another user holds the first names and, each time a
// launch has looked, takes the lowest free one before the launch can bind
// it. The launch still claims a name of its own, and a later launch reaches
// it: one instance.
TEST(SingleInstanceSquatters, ALaunchRacedForEveryLowestFreeNameStillMakesOneInstance) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";
    const InstanceNames names = fresh_names();
    const auto holder = squatter(slots(names, 1, 16), Squat::bound_only);
    auto racer = std::make_shared<Racer>();
    ClaimTimes times;
    times.answer_wait = 1s;
    Launch first(names, HandoverLimits{}, times, [names, racer] {
        auto sockets = abstract_sockets_from_kernel();
        if (sockets) racer->take(lowest_free(names, *sockets));
        return sockets;
    });
    ASSERT_EQ(first.claim(), InstanceRole::first) << first.report.str();
    EXPECT_EQ(first.report.str(), "");
    expect_hand_over(first, names, "after the race");
}

// Without a census, names another user holds cost a launch no more than one
// grace however many there are, and never end it as "already running" nor
// alone: launches at once make one instance, which a later launch reaches.
TEST(SingleInstanceWithoutCensus, AnotherUsersNamesCostOneGraceAndSplitNoLaunches) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";
    struct Case {
        Squat squat;
        std::uint32_t count;
    };
    // More names bound and never listened on than the answer wait has graces.
    ClaimTimes times = short_grace();
    times.answer_wait = 1s;
    for (const Case& c : {Case{Squat::bound_only, 15}, Case{Squat::answering, 70}}) {
        SCOPED_TRACE(std::to_string(c.count) + " names " + squat_name(c.squat));
        const InstanceNames names = fresh_names();
        const auto holder = squatter(slots(names, 1, c.count), c.squat);
        LaunchesAtOnce launches(names, 3, times, no_census());
        if (Launch* first = launches.one_instance()) {
            expect_hand_over(*first, names, "later", no_census());
        }
    }
}

// Without a census a full queue shows nobody's socket: launches hold the next
// name while they wait on it, and once this user's flooded instance takes
// connections again they hand over to it rather than start beside it.
TEST(SingleInstanceWithoutCensus, LaunchesWaitOnAFloodedInstanceRatherThanStartBesideIt) {
    const InstanceNames names = fresh_names();
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    socklen_t length = 0;
    const sockaddr_un address = address_of(names.slot(1), length);
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
    // A queue of 0, which one connection fills.
    ASSERT_EQ(::listen(socket.get(), 0), 0);
    const UniqueFd flood = connect_to(names.slot(1));
    std::vector<std::string> received;
    HandoverListener running([&](std::string data) { received.push_back(std::move(data)); });

    // The flood ends once a launch holds the next name.
    LaunchesAtOnce launches(names, 3, {}, no_census(), [&] {
        const auto next_name_held = [&](const AbstractSocket& held) {
            return held.name == names.slot(2);
        };
        if (socket.valid() && census_shows(next_name_held)) running.listen_on(std::move(socket));
    });
    for (std::size_t i = 0; i < launches.roles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(launches.roles[i], InstanceRole::handed_over)
            << launches.launches[i]->report.str();
    }
    turn_until_idle();
    EXPECT_EQ(received.size(), 3u);
}

// An instance never takes a message from another user.
TEST(SingleInstancePeers, TheInstanceRefusesASenderOfAnotherUser) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";
    const InstanceNames names = fresh_names();
    Launch first(names);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    socklen_t length = 0;
    const sockaddr_un address = address_of(first_name(names), length);
    const std::string frame = handover_frame("from another user");
    AnotherUsersProcess sender([&address, length, &frame](int, int to_parent) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        char said = 'x';
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::send(socket, frame.data(), frame.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(frame.size())) {
            char answer = 0;
            said = ::recv(socket, &answer, 1, 0) == 1 ? 'a' : 'c';  // answered or closed
        }
        if (::write(to_parent, &said, 1) != 1) ::_exit(1);
    });
    EXPECT_EQ(sender.next_byte(), 'c');
    turn_until_idle();
    EXPECT_TRUE(first.received.empty());
    expect_hand_over(first, names, "from this user");
}

}  // namespace
}  // namespace kinetta
