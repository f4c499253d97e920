#include "platform/linux/unix_single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/data_dirs.h"
#include "platform/linux/handover_sender.h"
#include "platform/linux/instance_folder.h"
#include "platform/linux/os_error.h"

namespace kinetta {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto send_budget = std::chrono::milliseconds(10'000);
// A lock holder that does not answer yet may be starting: how long a launch
// keeps trying it before going on alone, and how often.
constexpr auto listener_grace = std::chrono::milliseconds(2'000);
constexpr auto listener_retry = std::chrono::milliseconds(50);
constexpr int listen_backlog = 16;

enum class Lock { held, busy, impossible };

class UnixSingleInstance final : public SingleInstance {
  public:
    UnixSingleInstance(std::filesystem::path folder, const std::string& identifier,
                       HandoverLimits limits, std::ostream& report)
        : folder_path_(std::move(folder)),
          lock_name_(identifier + "-sim.lock"),
          socket_name_(identifier + "-sic.sock"),
          limits_(limits),
          report_(report) {}

    ~UnixSingleInstance() override {
        if (watching_ != 0) g_source_remove(watching_);
        listener_.reset();
        if (folder_ && socket_) {
            const auto entry = folder_->entry(socket_name_);
            if (entry && same_file(*entry, *socket_)) {
                ::unlinkat(folder_->fd(), socket_name_.c_str(), 0);
            }
        }
    }

    InstanceRole claim(const std::string& message) override {
        const auto deadline = Clock::now() + send_budget;
        auto folder = InstanceFolder::open(folder_path_);
        if (!folder) {
            say("Kinetta cannot use " + folder_path_.string() + " for its single-instance lock (" +
                folder.error() + "): another instance may start beside this one");
            return InstanceRole::alone;
        }
        folder_.emplace(std::move(folder).value());

        // A running instance answers on its socket even if its lock file is gone.
        if (hand_over(message, deadline)) return InstanceRole::handed_over;
        switch (take_lock()) {
            case Lock::held:
                start_listening();
                watch_files();
                return InstanceRole::first;
            case Lock::busy:
                break;
            case Lock::impossible:
                // Without the lock, still answer later launches if the socket is free.
                if (!folder_->entry(socket_name_)) start_listening();
                return InstanceRole::alone;
        }
        // The holder may be starting and not listen yet.
        const auto give_up = std::min(deadline, Clock::now() + listener_grace);
        while (Clock::now() < give_up) {
            std::this_thread::sleep_for(listener_retry);
            if (hand_over(message, deadline)) return InstanceRole::handed_over;
        }
        say("Kinetta is already running but does not answer at " + socket_path() +
            ": starting another instance");
        return InstanceRole::alone;
    }

    void on_message(std::function<void(std::string)> receiver) override {
        listener_.emplace(std::move(receiver), limits_);
        if (pending_socket_.valid()) listener_->listen_on(std::move(pending_socket_));
        if (inotify_.valid()) {
            watching_ = g_unix_fd_add(inotify_.get(), G_IO_IN, on_files_changed, this);
        }
    }

  private:
    std::string lock_path() const { return (folder_path_ / lock_name_).string(); }
    std::string socket_path() const { return (folder_path_ / socket_name_).string(); }

    void say(const std::string& text) { report_ << text << std::endl; }

    bool hand_over(const std::string& message, Clock::time_point deadline) {
        const auto entry = folder_->entry(socket_name_);
        if (!entry || !S_ISSOCK(entry->st_mode)) return false;
        const auto address = folder_->socket_address(socket_name_);
        return address && send_handover(*address, message, deadline);
    }

    // Opens and locks the lock file. A link, an empty folder or anything
    // else that is not a file standing at its name is cleared away first.
    Lock take_lock() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            UniqueFd fd(::openat(folder_->fd(), lock_name_.c_str(),
                                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
            struct stat opened {};
            const bool is_file =
                fd.valid() && ::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode);
            if (!is_file) {
                const int error = fd.valid() ? EEXIST : errno;
                fd.reset();
                // Only what is not a file is cleared; a file that cannot be
                // opened (its mode, a read-only folder) is left alone.
                const bool not_a_file =
                    error == EEXIST || error == ELOOP || error == EISDIR || error == ENXIO;
                if (attempt == 0 && not_a_file && folder_->clear(lock_name_)) continue;
                say("Kinetta cannot take its single-instance lock " + lock_path() + " (" +
                    (error == EEXIST ? std::string("something else is in its place")
                                     : os_error(error).message) +
                    "): another instance may start beside this one");
                return Lock::impossible;
            }
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
                if (errno == EWOULDBLOCK) return Lock::busy;
                say("Kinetta cannot take its single-instance lock " + lock_path() + " (" +
                    os_error(errno).message + "): another instance may start beside this one");
                return Lock::impossible;
            }
            lock_ = std::move(fd);
            lock_file_ = opened;
            return Lock::held;
        }
        return Lock::impossible;
    }

    // Binds the socket at its name, clearing whatever stands there: with
    // the lock held, nothing there is a running instance's.
    void start_listening() {
        const auto address = folder_->socket_address(socket_name_);
        if (!address) return cannot_listen("its path is too long");
        if (!folder_->clear(socket_name_)) return cannot_listen("something else is in its place");
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.valid()) return cannot_listen(os_error(errno).message);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
            ::listen(fd.get(), listen_backlog) != 0) {
            return cannot_listen(os_error(errno).message);
        }
        ::fchmodat(folder_->fd(), socket_name_.c_str(), 0600, 0);
        socket_ = folder_->entry(socket_name_);
        if (listener_) {
            listener_->listen_on(std::move(fd));
        } else {
            pending_socket_ = std::move(fd);
        }
    }

    void cannot_listen(const std::string& why) {
        say("Kinetta cannot open its single-instance socket " + socket_path() + " (" + why +
            "): a second launch will not reach this instance");
    }

    // Watches the lock and socket files themselves, not the folder, so that
    // other programs' files coming and going there never wake this one.
    void watch_files() {
        if (!inotify_.valid()) inotify_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        bool watched = inotify_.valid();
        for (const std::string* name : {&lock_name_, &socket_name_}) {
            if (name == &socket_name_ && !socket_) continue;
            const std::string through_folder = folder_->path_through_fd(*name);
            constexpr std::uint32_t changes =
                IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW;
            watched =
                watched &&
                (::inotify_add_watch(inotify_.get(), through_folder.c_str(), changes) >= 0 ||
                 ::inotify_add_watch(inotify_.get(), (folder_path_ / *name).c_str(), changes) >= 0);
        }
        if (!watched && !said_unwatched_) {
            said_unwatched_ = true;
            say("Kinetta cannot watch its single-instance files in " + folder_path_.string() +
                ": if they are removed, a later launch may start another instance");
        }
    }

    static gboolean on_files_changed(gint fd, GIOCondition, gpointer data) {
        alignas(inotify_event) char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        static_cast<UnixSingleInstance*>(data)->restore();
        return G_SOURCE_CONTINUE;
    }

    // Puts back what was removed or replaced, the lock first: a launch in
    // between then finds the lock taken and waits for the socket.
    void restore() {
        const auto lock_entry = folder_->entry(lock_name_);
        if (!lock_entry || !same_file(*lock_entry, lock_file_)) {
            UniqueFd previous = std::move(lock_);
            if (take_lock() != Lock::held) {
                lock_ = std::move(previous);
                say("Kinetta's single-instance lock " + lock_path() +
                    " was replaced and cannot be taken back: two instances may be running");
                return;
            }
        }
        const auto socket_entry = folder_->entry(socket_name_);
        if (!socket_ || !socket_entry || !same_file(*socket_entry, *socket_)) start_listening();
        watch_files();
    }

    std::filesystem::path folder_path_;
    std::string lock_name_;
    std::string socket_name_;
    HandoverLimits limits_;
    std::ostream& report_;

    std::optional<InstanceFolder> folder_;
    UniqueFd lock_;
    struct stat lock_file_ {};
    std::optional<struct stat> socket_;  // the socket file this instance bound
    UniqueFd pending_socket_;            // bound before anyone receives
    std::optional<HandoverListener> listener_;
    UniqueFd inotify_;
    guint watching_ = 0;
    bool said_unwatched_ = false;
};

// Where no folder can hold the lock, every launch runs on its own.
class UnclaimedInstance final : public SingleInstance {
  public:
    InstanceRole claim(const std::string&) override { return InstanceRole::alone; }
    void on_message(std::function<void(std::string)>) override {}
};

}  // namespace

std::unique_ptr<SingleInstance> make_unix_single_instance(const std::filesystem::path& folder,
                                                          const std::string& identifier,
                                                          HandoverLimits limits,
                                                          std::ostream& report) {
    return std::make_unique<UnixSingleInstance>(folder, identifier, limits, report);
}

std::unique_ptr<SingleInstance> make_unix_single_instance(const std::string& identifier) {
    if (auto passed_over = runtime_dir_passed_over()) {
        std::cerr << *passed_over << ": Kinetta keeps its runtime files in its data folder"
                  << std::endl;
    }
    auto folder = runtime_dir(identifier);
    if (!folder) {
        std::cerr << "Kinetta has no folder for its single-instance lock (" << folder.error()
                  << "): another instance may start beside this one" << std::endl;
        return std::make_unique<UnclaimedInstance>();
    }
    return make_unix_single_instance(folder.value(), identifier);
}

}  // namespace kinetta
