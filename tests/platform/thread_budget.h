#pragma once
// For the child process of a death test: from now on the process may start
// only a given number of further threads, as on a system that has run out of
// them. Call it while the process runs a single thread.

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace kinetta::testing {

inline std::size_t running_threads() {
    std::size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

inline void write_file(const char* path, const std::string& text) { std::ofstream(path) << text; }

// Only the soft limit is lowered, so that allow_threads_again() can lift it.
inline bool allow_only_further_threads(std::size_t further) {
    rlimit threads{};
    if (::getrlimit(RLIMIT_NPROC, &threads) != 0) return false;
    threads.rlim_cur = running_threads() + further;
    if (threads.rlim_cur > threads.rlim_max) return false;
    if (::geteuid() == 0) {
        // Root is never held to the limit: go on as a user id that runs
        // nothing else (one per process, as tests run side by side), so that
        // only this process counts against it.
        const uid_t unused_user_id = 2'000'000'000 + static_cast<uid_t>(::getpid());
        return ::setrlimit(RLIMIT_NPROC, &threads) == 0 && ::setuid(unused_user_id) == 0;
    }
    // A user's limit counts all of that user's processes; in a user
    // namespace of its own, the process counts only its own threads.
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    if (::unshare(CLONE_NEWUSER) != 0) return false;
    // The same ids inside, so that credentials passed over a socket (as a
    // sound server's client does) still name this user.
    write_file("/proc/self/setgroups", "deny");
    write_file("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1");
    write_file("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1");
    return ::setrlimit(RLIMIT_NPROC, &threads) == 0;
}

// The system has threads to spare again.
inline bool allow_threads_again() {
    rlimit threads{};
    if (::getrlimit(RLIMIT_NPROC, &threads) != 0) return false;
    threads.rlim_cur = threads.rlim_max;
    return ::setrlimit(RLIMIT_NPROC, &threads) == 0;
}

}  // namespace kinetta::testing
