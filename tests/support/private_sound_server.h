#pragma once
// A PulseAudio server of the test's own whose only output is a null sink,
// made the desktop's default output for this process: what plays there shows
// as a stream at the server. The server ends with the process that started
// it, also when that process leaves with _exit(), and also while stalled.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_directory.h"

namespace kinetta::testing {

class PrivateSoundServer {
  public:
    PrivateSoundServer() {
        namespace fs = std::filesystem;
        // The socket's folder is open to all, as the test may go on as a user
        // id of its own; the server's own files stay in a private one.
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        const fs::path own = folder_.path() / "server";
        fs::create_directory(own);
        socket_ = (folder_.path() / "native").string();
        const std::string load_sink = "--load=module-null-sink sink_name=kinetta_test";
        const std::string load_socket =
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
        // A keeper process starts the server and ends it once this process
        // has gone, however it went: the lifeline's end here then closes.
        int lifeline[2];
        if (::pipe2(lifeline, O_CLOEXEC) != 0) return;
        keeper_ = ::fork();
        if (keeper_ == 0) {
            ::close(lifeline[1]);
            const pid_t server = ::fork();
            if (server == 0) {
                for (const char* name : {"HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
                    ::setenv(name, own.c_str(), 1);
                }
                const int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
                ::execl(PULSEAUDIO, PULSEAUDIO, "-n", "--daemonize=no", "--exit-idle-time=-1",
                        "--use-pid-file=no", "--disable-shm=yes", load_sink.c_str(),
                        load_socket.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            char ignored;
            while (::read(lifeline[0], &ignored, 1) != 0 && errno == EINTR) {
            }
            if (server > 0) {
                ::kill(server, SIGTERM);
                ::kill(server, SIGCONT);  // a stalled server ends too
            }
            ::waitpid(server, nullptr, 0);
            std::error_code ignored_error;
            fs::remove_all(folder_.path(), ignored_error);
            ::_exit(0);
        }
        ::close(lifeline[0]);
        lifeline_ = lifeline[1];
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        running_ = keeper_ > 0 && wait_until([this] { return accepts(); });
        if (running_) server_ = server_process();
    }

    ~PrivateSoundServer() {
        if (lifeline_ >= 0) ::close(lifeline_);
        if (keeper_ > 0) ::waitpid(keeper_, nullptr, 0);
    }

    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool running() const { return running_; }

    // Waits for a stream to play at the server; false when none comes within
    // a generous limit.
    bool wait_for_a_stream() const {
        return wait_until([] { return !streams().empty(); });
    }

    // Waits until no stream plays at the server; false when one still does
    // after a generous limit.
    bool wait_for_no_stream() const {
        return wait_until([] { return streams().empty(); });
    }

    // The numbers of the streams that play at the server. The server numbers
    // its streams from 0 in the order they came, never twice.
    static std::vector<unsigned> streams() {
        std::vector<unsigned> numbers;
        FILE* listing = ::popen(PACTL " list short sink-inputs 2>/dev/null", "r");
        if (!listing) return numbers;
        unsigned number;
        char rest[512];
        while (::fscanf(listing, "%u%511[^\n]\n", &number, rest) == 2) numbers.push_back(number);
        ::pclose(listing);
        return numbers;
    }

    // The server stops answering, as a hung sound server does, though it
    // still takes connections; resume() lets it go on. No stream can be
    // listed meanwhile.
    bool stall() const { return server_ > 0 && ::kill(server_, SIGSTOP) == 0; }
    bool resume() const { return server_ > 0 && ::kill(server_, SIGCONT) == 0; }

  private:
    template <typename Condition>
    static bool wait_until(Condition done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The server process, as the kernel names the other end of a connection.
    pid_t server_process() const {
        const int client = connected();
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool named =
            client >= 0 && ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        if (client >= 0) ::close(client);
        return named ? peer.pid : -1;
    }

    int connected() const {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            return client;
        }
        ::close(client);
        return -1;
    }

    bool accepts() const {
        const int client = connected();
        if (client >= 0) ::close(client);
        return client >= 0;
    }

    TemporaryDirectory folder_;
    std::string socket_;
    pid_t keeper_ = -1;
    pid_t server_ = -1;
    int lifeline_ = -1;
    bool running_ = false;
};

}  // namespace kinetta::testing
