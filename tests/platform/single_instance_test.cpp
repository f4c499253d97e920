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
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "platform/linux/handover_frame.h"
#include "platform/linux/keyed_instance_name.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/random_source.h"
#include "platform/unique_fd.h"
#include "support/temporary_directory.h"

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

std::string fresh_name() {
    return single_instance_name(kIdentifier, ::getuid(), {}, fresh_scope());
}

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
    explicit Launch(const std::string& name, HandoverLimits limits = {}, ClaimTimes times = {})
        : instance(make_unix_single_instance(name, {}, limits, times, report)) {}
    explicit Launch(KeyedInstanceName name)
        : instance(make_unix_single_instance(std::move(name.name), std::move(name.rename), {}, {},
                                             report)) {}

    InstanceRole claim(const std::string& message = "launch") {
        const InstanceRole role = instance->claim(message);
        if (role == InstanceRole::first || role == InstanceRole::alone) {
            instance->on_message([this](std::string data) { received.push_back(std::move(data)); });
        }
        return role;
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
void expect_hand_over(Launch& first, const std::string& name, const std::string& message) {
    Launch second(name);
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

TEST(SingleInstance, ASecondLaunchHandsOverItsMessageToTheFirst) {
    const std::string name = fresh_name();
    Launch first(name);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    expect_hand_over(first, name, std::string("/home/ana|kinetta\0", 18));
    expect_hand_over(first, name, std::string("/tmp/\xFF|kinetta|--file=\xE9t\xE9.txt\0", 31));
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
        {"sent whole before the answer", 100'000, InstanceRole::declined},
        {"turned down while it is still being sent", 1'000'000, InstanceRole::declined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = fresh_name();
        Launch first(name);
        ASSERT_EQ(first.claim(), InstanceRole::first);
        Launch second(name);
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
    const std::string name = fresh_name();
    Launch first(name);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    UniqueFd client = connect_to(name);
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
    const std::string name = fresh_name();
    auto first = std::make_unique<Launch>(name);
    ASSERT_EQ(first->claim(), InstanceRole::first);
    first.reset();
    Launch next(name);
    EXPECT_EQ(next.claim(), InstanceRole::first) << next.report.str();
    expect_hand_over(next, name, "to the next one");
}

// A stopped first instance (its loop does not turn here) still holds the
// claim: every launch gives up after its wait, says so, and none starts.
TEST(SingleInstance, LaunchesThatGetNoAnswerEndWithoutStartingAnotherInstance) {
    const std::string name = fresh_name();
    Launch first(name);
    ASSERT_EQ(first.claim(), InstanceRole::first);

    ClaimTimes short_wait;
    short_wait.answer_wait = 300ms;
    std::vector<std::unique_ptr<Launch>> launches;
    std::vector<std::future<InstanceRole>> roles;
    for (int i = 0; i < 5; ++i) {
        launches.push_back(std::make_unique<Launch>(name, HandoverLimits{}, short_wait));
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

TEST(SingleInstance, AClaimThatCannotBeMadeSoundIsSaidOnStandardError) {
    // Something bound the name and never listens: not an instance of ours.
    const std::string name = fresh_name();
    UniqueFd squatter(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    const sockaddr_un address = address_of(name, length);
    ASSERT_EQ(::bind(squatter.get(), reinterpret_cast<const sockaddr*>(&address), length), 0);

    ClaimTimes times;
    times.refused_grace = 100ms;
    Launch launch(name, HandoverLimits{}, times);
    EXPECT_EQ(launch.claim(), InstanceRole::alone);
    EXPECT_NE(launch.report.str().find("@" + name), std::string::npos) << launch.report.str();
    EXPECT_NE(launch.report.str().find("another instance may start beside this one"),
              std::string::npos)
        << launch.report.str();
}

// Every launch of one user meets at one name; other users and other scopes
// (test runs side by side) never do, and a long identifier still fits.
TEST(SingleInstanceName, OnlyTheIdentifierTheUserTheKeyAndTheScopeCount) {
    const std::string key(32, 'a');
    const std::string ours = single_instance_name(kIdentifier, 1000, key);
    EXPECT_EQ(single_instance_name(kIdentifier, 1000, key), ours);
    EXPECT_NE(single_instance_name(kIdentifier, 1001, key), ours);
    EXPECT_NE(single_instance_name(kIdentifier, 10, key),
              single_instance_name(kIdentifier, 100, key));
    EXPECT_NE(single_instance_name(kIdentifier, 1000, std::string(32, 'b')), ours);
    EXPECT_NE(single_instance_name(kIdentifier, 1000, {}), ours);
    EXPECT_NE(single_instance_name(kIdentifier, 1000, key, "/home/a"), ours);
    EXPECT_NE(single_instance_name(kIdentifier, 1000, key, "/home/a"),
              single_instance_name(kIdentifier, 1000, key, "/home/b"));
    EXPECT_NE(single_instance_name("nz.example.other", 1000, key), ours);
    EXPECT_EQ(ours.find('\0'), std::string::npos);

    // Whole, key and scope included, however long the identifier.
    const std::string longest = single_instance_name(std::string(500, 'x'), static_cast<uid_t>(-2),
                                                     key, std::string(500, 's'));
    EXPECT_LT(longest.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(single_instance_name(std::string(500, 'x'), static_cast<uid_t>(-2),
                                   std::string(32, 'b'), std::string(500, 's')),
              longest);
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
    const std::string name = fresh_name();
    Launch first(name, quick_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    const std::string frame = handover_frame("a message that never ends");
    std::vector<UniqueFd> clients;
    for (const std::string& sent : {std::string(), frame.substr(0, 3), frame.substr(0, 12)}) {
        clients.push_back(connect_to(name));
        send_all(clients.back(), sent);
    }
    EXPECT_TRUE(
        turn_until([&] { return std::all_of(clients.begin(), clients.end(), closed_by_peer); }));
    EXPECT_TRUE(first.received.empty());
    expect_hand_over(first, name, "after the idle ones");
}

// Only a few connections are held; the oldest that has sent nothing gives
// way first, before one that has begun its message.
TEST(SingleInstanceConnections, OnlyAFewConnectionsAreHeldAndTheOldestSilentOneGivesWay) {
    const std::string name = fresh_name();
    Launch first(name, four_held_without_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    std::vector<UniqueFd> clients;
    clients.push_back(connect_to(name));
    send_all(clients.back(), handover_frame("begun").substr(0, 10));
    for (int i = 0; i < 10; ++i) clients.push_back(connect_to(name));
    turn_until_idle();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(closed_by_peer(clients[i]), i >= 1 && i <= 7);
    }
    expect_hand_over(first, name, "past the idle ones");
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
        const std::string name = fresh_name();
        Launch first(name, four_held_without_time_out());
        ASSERT_EQ(first.claim(), InstanceRole::first);

        std::vector<UniqueFd> silent;
        for (int i = 0; i < c.silent_before; ++i) silent.push_back(connect_to(name));
        UniqueFd launch = connect_to(name);
        send_all(launch, handover_frame("the real launch"));
        for (int i = 0; i < c.silent_after; ++i) silent.push_back(connect_to(name));

        turn_until_idle();
        EXPECT_EQ(first.received, std::vector<std::string>{"the real launch"});
        EXPECT_TRUE(answered(launch));
    }
}

TEST(SingleInstanceConnections, FortyLaunchesAtOnceAreAllRead) {
    const std::string name = fresh_name();
    Launch first(name);
    ASSERT_EQ(first.claim(), InstanceRole::first);

    constexpr int count = 40;
    std::vector<std::unique_ptr<Launch>> launches;
    std::vector<std::future<InstanceRole>> roles;
    for (int i = 0; i < count; ++i) {
        launches.push_back(std::make_unique<Launch>(name));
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
    const std::string name = fresh_name();
    Launch first(name);
    ASSERT_EQ(first.claim(), InstanceRole::first);
    turn_until_idle();
    UniqueFd waiting = connect_to(name);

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
    const std::string name = fresh_name();
    Launch first(name, four_held_without_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    UniqueFd launch = connect_to(name);
    turn_until_idle();
    ASSERT_FALSE(closed_by_peer(launch));
    send_all(launch, handover_frame("sent after it was taken"));
    std::vector<UniqueFd> crowd;
    for (int i = 0; i < 40; ++i) crowd.push_back(connect_to(name));

    turn_until_idle();
    EXPECT_EQ(first.received, std::vector<std::string>{"sent after it was taken"});
    EXPECT_TRUE(answered(launch));
}

// Another user's processes, for the tests that need one: the tests run as
// root in CI, which may become anyone.
constexpr uid_t kAnotherUser = 65534;  // nobody

bool can_be_another_user() { return ::getuid() == 0; }

// Runs `body` in a child process as kAnotherUser; what it writes to the
// descriptor it is given comes out of `from_child`. The child is ended with
// the object. Only system calls in `body`: the child of a threaded process.
class AnotherUsersProcess {
  public:
    explicit AnotherUsersProcess(const std::function<void(int to_parent)>& body) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        from_child_ = UniqueFd(ends[0]);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0) ::_exit(2);
            body(ends[1]);
            ::_exit(0);
        }
        ::close(ends[1]);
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

  private:
    pid_t pid_ = -1;
    UniqueFd from_child_;
};

// Another user's process that holds `name`, answering every connection as
// a running instance would once something arrives.
std::unique_ptr<AnotherUsersProcess> held_by_another_user(const std::string& name) {
    socklen_t length = 0;
    const sockaddr_un address = address_of(name, length);
    auto holder = std::make_unique<AnotherUsersProcess>([address, length](int to_parent) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool held =
            ::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::listen(socket, 64) == 0;
        const char said = held ? 'h' : 'x';
        if (::write(to_parent, &said, 1) != 1 || !held) return;
        while (true) {
            const int client = ::accept(socket, nullptr, nullptr);
            if (client < 0) continue;
            char bytes[4096];
            if (::recv(client, bytes, sizeof bytes, 0) > 0) {
                ::send(client, &handover_answer, 1, MSG_NOSIGNAL);
            }
            ::close(client);
        }
    });
    EXPECT_EQ(holder->next_byte(), 'h');
    return holder;
}

// A launch never hands its message to another user's process, and an
// instance never takes one from another user.
TEST(SingleInstancePeers, NeitherEndDealsWithAnotherUser) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";

    {
        SCOPED_TRACE("the launch refuses a holder of another user");
        const std::string name = fresh_name();
        const auto holder = held_by_another_user(name);
        Launch launch(name);
        EXPECT_EQ(launch.claim(), InstanceRole::alone);
        EXPECT_NE(launch.report.str().find("it is held by another user"), std::string::npos)
            << launch.report.str();
    }
    {
        SCOPED_TRACE("the instance refuses a sender of another user");
        const std::string name = fresh_name();
        Launch first(name);
        ASSERT_EQ(first.claim(), InstanceRole::first);
        socklen_t length = 0;
        const sockaddr_un address = address_of(name, length);
        const std::string frame = handover_frame("from another user");
        AnotherUsersProcess sender([&address, length, &frame](int to_parent) {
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
        expect_hand_over(first, name, "from this user");
    }
}

// Names from the key kept in the home: another user holding the name made of
// the identifier and the user id alone, or even the keyed name, leaves a
// first instance and three launches with one instance between them.
TEST(SingleInstanceKeyedName, AnotherUserHoldingANameSplitsNoLaunches) {
    if (!can_be_another_user()) GTEST_SKIP() << "needs root to run a process as another user";
    struct Case {
        const char* what;
        bool keyed_name_taken;
    };
    for (const Case& c : {Case{"the name without a key", false}, Case{"the keyed name", true}}) {
        SCOPED_TRACE(c.what);
        testing::TemporaryDirectory home;
        const std::string scope = fresh_scope();
        const auto random = make_random_source();
        const auto name = [&] {
            return keyed_instance_name(kIdentifier, home.path(), scope, *random);
        };

        const KeyedInstanceName before = name();
        const auto holder = held_by_another_user(
            c.keyed_name_taken ? before.name
                               : single_instance_name(kIdentifier, ::getuid(), {}, scope));

        Launch first(name());
        ASSERT_EQ(first.claim(), InstanceRole::first) << first.report.str();
        EXPECT_EQ(first.report.str(), "");
        EXPECT_EQ(name().name != before.name, c.keyed_name_taken);
        for (int i = 0; i < 3; ++i) {
            Launch launch(name());
            const std::string message = "launch " + std::to_string(i);
            ASSERT_EQ(claim_while_turning(launch, message), InstanceRole::handed_over)
                << launch.report.str();
            EXPECT_EQ(first.received.back(), message);
        }
    }
}

// Without a key, launches still meet at the name without one, and say why.
TEST(SingleInstanceKeyedName, WithoutAKeyTheNameGoesWithoutOneAndSaysWhy) {
    testing::TemporaryDirectory home;
    const auto random = make_random_source();
    ASSERT_EQ(::mkdir((home.path() / ".local").c_str(), 0700), 0);
    std::ofstream((home.path() / ".local" / "share").string()) << "a file where a folder goes";
    const std::string scope = fresh_scope();

    std::ostringstream report;
    const KeyedInstanceName name =
        keyed_instance_name(kIdentifier, home.path(), scope, *random, report);
    EXPECT_EQ(name.name, single_instance_name(kIdentifier, ::getuid(), {}, scope));
    EXPECT_FALSE(name.rename);
    EXPECT_TRUE(report.str().starts_with("Kinetta cannot keep its single-instance key ("))
        << report.str();

    std::ostringstream no_home;
    EXPECT_EQ(keyed_instance_name(kIdentifier, std::nullopt, scope, *random, no_home).name,
              name.name);
    EXPECT_NE(no_home.str(), "");
}

}  // namespace
}  // namespace kinetta
