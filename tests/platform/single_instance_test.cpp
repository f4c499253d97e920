// The single-instance claim on a real folder, socket and lock, with the
// running instance's side on the GLib main loop of the test.

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/linux/handover_frame.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/unique_fd.h"
#include "support/temporary_directory.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

constexpr const char* kIdentifier = "nz.example.kinetta";

// Turns the main loop until `done` holds; false when it never does.
bool turn_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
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
    explicit Launch(const fs::path& folder, HandoverLimits limits = {})
        : instance(make_unix_single_instance(folder, kIdentifier, limits, report)) {}

    InstanceRole claim(const std::string& message = "launch") {
        const InstanceRole role = instance->claim(message);
        if (role != InstanceRole::handed_over) {
            instance->on_message([this](std::string data) { received.push_back(std::move(data)); });
        }
        return role;
    }

    std::ostringstream report;
    std::unique_ptr<SingleInstance> instance;
    std::vector<std::string> received;
};

fs::path lock_path(const fs::path& folder) {
    return folder / (std::string(kIdentifier) + "-sim.lock");
}
fs::path socket_path(const fs::path& folder) {
    return folder / (std::string(kIdentifier) + "-sic.sock");
}

// A second launch hands over, and the first receives exactly its message.
void expect_hand_over(Launch& first, const fs::path& folder, const std::string& message) {
    const std::size_t before = first.received.size();
    Launch second(folder);
    ASSERT_EQ(second.claim(message), InstanceRole::handed_over) << second.report.str();
    ASSERT_TRUE(turn_until([&] { return first.received.size() > before; }));
    EXPECT_EQ(first.received.back(), message);
    EXPECT_EQ(second.report.str(), "");
}

// A client of the running instance's socket that sends what the test says.
UniqueFd connect_to(const fs::path& socket) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

bool closed_by_peer(const UniqueFd& client) {
    char byte;
    return ::recv(client.get(), &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(SingleInstance, ASecondLaunchHandsOverItsMessageToTheFirst) {
    TemporaryDirectory folder;
    Launch first(folder.path());
    ASSERT_EQ(first.claim(), InstanceRole::first);
    expect_hand_over(first, folder.path(), std::string("/home/ana|kinetta\0", 18));
    expect_hand_over(first, folder.path(),
                     std::string("/tmp/\xFF|kinetta|--file=\xE9t\xE9.txt\0", 31));
    EXPECT_EQ(first.report.str(), "");
}

// Whatever a launch sends reaches the instance, an oversized message cut to
// what a hand-over carries.
TEST(SingleInstance, AnOversizedMessageStillReachesTheInstanceCut) {
    TemporaryDirectory folder;
    Launch first(folder.path());
    ASSERT_EQ(first.claim(), InstanceRole::first);
    Launch second(folder.path());
    ASSERT_EQ(second.claim(std::string(100'000, 'a')), InstanceRole::handed_over);
    ASSERT_TRUE(turn_until([&] { return !first.received.empty(); }));
    EXPECT_EQ(first.received.front(), std::string(handover_max_bytes, 'a'));
}

struct Tampering {
    const char* what;
    std::function<void(const fs::path& lock, const fs::path& socket)> act;
};

// Removing or replacing the lock or the socket while the first instance
// runs must not let a later launch start as a second instance.
TEST(SingleInstance, ALockOrSocketRemovedOrReplacedWhileRunningIsPutBack) {
    const std::vector<Tampering> cases = {
        {"lock removed", [](auto& lock, auto&) { fs::remove(lock); }},
        {"lock renamed away", [](auto& lock, auto&) { fs::rename(lock, lock.string() + ".old"); }},
        {"socket removed", [](auto&, auto& socket) { fs::remove(socket); }},
        {"both removed", [](auto& lock, auto& socket) { fs::remove(lock), fs::remove(socket); }},
        {"lock replaced by a folder",
         [](auto& lock, auto&) { fs::remove(lock), fs::create_directory(lock); }},
        {"socket replaced by a folder",
         [](auto&, auto& socket) { fs::remove(socket), fs::create_directory(socket); }},
        {"lock replaced by a link",
         [](auto& lock, auto&) { fs::remove(lock), fs::create_symlink("/nowhere", lock); }},
        {"socket replaced by a link",
         [](auto& lock, auto& socket) { fs::remove(socket), fs::create_symlink(lock, socket); }},
        {"both replaced by files",
         [](auto& lock, auto& socket) {
             fs::remove(lock), fs::remove(socket);
             std::ofstream(lock) << "x";
             std::ofstream(socket) << "x";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory folder;
        Launch first(folder.path());
        ASSERT_EQ(first.claim(), InstanceRole::first);
        for (const char* round : {"once", "again"}) {
            SCOPED_TRACE(round);
            c.act(lock_path(folder.path()), socket_path(folder.path()));
            turn_until_idle();
            expect_hand_over(first, folder.path(), "after tampering");
        }
        EXPECT_EQ(first.report.str(), "");
    }
}

// The runtime folder is shared with every other program of the user.
TEST(SingleInstance, OtherFilesComingAndGoingInTheFolderDoNotWakeTheInstance) {
    TemporaryDirectory folder;
    Launch first(folder.path());
    ASSERT_EQ(first.claim(), InstanceRole::first);
    turn_until_idle();
    for (int i = 0; i < 5; ++i) {
        const fs::path other = folder.path() / ("other-" + std::to_string(i));
        std::ofstream(other) << "x";
        fs::rename(other, other.string() + ".moved");
        fs::remove(other.string() + ".moved");
        fs::create_directory(other);
        fs::remove(other);
    }
    EXPECT_FALSE(g_main_context_iteration(nullptr, FALSE));
}

TEST(SingleInstance, WhatStandsInTheWayAtStartIsClearedAway) {
    TemporaryDirectory elsewhere;
    const fs::path target = elsewhere.path() / "target";
    const std::vector<Tampering> cases = {
        {"lock is an empty folder", [](auto& lock, auto&) { fs::create_directory(lock); }},
        {"lock is a dangling link",
         [](auto& lock, auto&) { fs::create_symlink("/nowhere", lock); }},
        {"lock is a link to a file", [&](auto& lock, auto&) { fs::create_symlink(target, lock); }},
        {"socket is an empty folder", [](auto&, auto& socket) { fs::create_directory(socket); }},
        {"socket is a link", [&](auto&, auto& socket) { fs::create_symlink(target, socket); }},
        {"socket is a stale file", [](auto&, auto& socket) { std::ofstream(socket) << "x"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(target) << "keep me";
        TemporaryDirectory folder;
        c.act(lock_path(folder.path()), socket_path(folder.path()));
        Launch first(folder.path());
        ASSERT_EQ(first.claim(), InstanceRole::first) << first.report.str();
        expect_hand_over(first, folder.path(), "second");
        EXPECT_EQ(first.report.str(), "");
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    }
}

// A folder path longer than a socket address holds still works.
TEST(SingleInstance, AFolderWithAVeryLongPathStillHandsOver) {
    TemporaryDirectory base;
    fs::path folder = base.path();
    while (folder.string().size() < 200) folder /= std::string(40, 'd');
    fs::create_directories(folder);
    Launch first(folder);
    ASSERT_EQ(first.claim(), InstanceRole::first) << first.report.str();
    expect_hand_over(first, folder, "long");
    EXPECT_EQ(first.report.str(), "");
}

TEST(SingleInstance, AClaimThatCannotBeMadeSoundIsSaidOnStandardError) {
    TemporaryDirectory folder;

    Launch missing(folder.path() / "missing");
    EXPECT_EQ(missing.claim(), InstanceRole::alone);
    EXPECT_NE(missing.report.str().find("another instance may start beside this one"),
              std::string::npos)
        << missing.report.str();

    // Something that cannot be cleared holds the lock's name: the launch says
    // so, yet answers later launches on the free socket.
    fs::create_directories(lock_path(folder.path()) / "kept");
    Launch blocked(folder.path());
    EXPECT_EQ(blocked.claim(), InstanceRole::alone);
    EXPECT_NE(blocked.report.str().find(lock_path(folder.path()).string()), std::string::npos)
        << blocked.report.str();
    expect_hand_over(blocked, folder.path(), "still reached");
}

TEST(SingleInstance, ALockHolderThatNeverAnswersIsSaidOnStandardError) {
    TemporaryDirectory folder;
    UniqueFd holder(::open(lock_path(folder.path()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
    Launch launch(folder.path());
    EXPECT_EQ(launch.claim(), InstanceRole::alone);
    EXPECT_NE(launch.report.str().find("already running but does not answer"), std::string::npos)
        << launch.report.str();
}

HandoverLimits quick_time_out() {
    HandoverLimits limits;
    limits.idle_timeout = std::chrono::milliseconds(50);
    return limits;
}

// A launch sends its whole message at once: a connection that stays silent
// or stops half-way is closed, and the next launch still gets through.
TEST(SingleInstanceConnections, SilentAndHalfSentConnectionsAreClosedAfterATimeOut) {
    TemporaryDirectory folder;
    Launch first(folder.path(), quick_time_out());
    ASSERT_EQ(first.claim(), InstanceRole::first);

    const std::string frame = handover_frame("a message that never ends");
    std::vector<UniqueFd> clients;
    for (const std::string& sent : {std::string(), frame.substr(0, 3), frame.substr(0, 12)}) {
        clients.push_back(connect_to(socket_path(folder.path())));
        ASSERT_EQ(::send(clients.back().get(), sent.data(), sent.size(), 0),
                  static_cast<ssize_t>(sent.size()));
    }
    EXPECT_TRUE(
        turn_until([&] { return std::all_of(clients.begin(), clients.end(), closed_by_peer); }));
    EXPECT_TRUE(first.received.empty());
    expect_hand_over(first, folder.path(), "after the idle ones");
}

TEST(SingleInstanceConnections, OnlyAFewConnectionsAreHeldAndTheOldestGivesWay) {
    TemporaryDirectory folder;
    HandoverLimits limits;
    limits.max_connections = 4;
    limits.idle_timeout = std::chrono::hours(1);
    Launch first(folder.path(), limits);
    ASSERT_EQ(first.claim(), InstanceRole::first);

    std::vector<UniqueFd> idle;
    for (int i = 0; i < 10; ++i) idle.push_back(connect_to(socket_path(folder.path())));
    turn_until_idle();
    for (std::size_t i = 0; i < idle.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(closed_by_peer(idle[i]), i < 6);
    }
    expect_hand_over(first, folder.path(), "past the idle ones");
}

// Out of descriptors, accepting fails while the socket stays readable: the
// instance pauses rather than spin, then takes the waiting launch.
TEST(SingleInstanceConnections, AcceptingThatFailsPausesInsteadOfSpinning) {
    TemporaryDirectory folder;
    Launch first(folder.path());
    ASSERT_EQ(first.claim(), InstanceRole::first);
    turn_until_idle();
    UniqueFd waiting = connect_to(socket_path(folder.path()));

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

    const std::string frame = handover_frame("waited");
    ASSERT_EQ(::send(waiting.get(), frame.data(), frame.size(), 0),
              static_cast<ssize_t>(frame.size()));
    ASSERT_TRUE(turn_until([&] { return !first.received.empty(); }));
    EXPECT_EQ(first.received.front(), "waited");
}

}  // namespace
}  // namespace kinetta
