#pragma once
// A thread whose blocking a test can see without sleeping: Linux shows the
// system call a blocked thread is in, with its arguments, in /proc, and a
// std::mutex that is taken waits in futex() on the mutex's own address, a
// std::condition_variable on a word inside it.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kinetta::testing {

// True while the thread is inside futex() on a word within [begin, begin + size).
inline bool is_blocked_within(pid_t thread_id, const void* begin, std::size_t size) {
    std::ifstream syscall_file("/proc/self/task/" + std::to_string(thread_id) + "/syscall");
    long number = -1;
    std::string first_argument;
    // A thread that runs reads "running": no number.
    if (!(syscall_file >> number >> first_argument) || number != SYS_futex) return false;
    const auto word = static_cast<std::uintptr_t>(std::stoull(first_argument, nullptr, 16));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    return word >= start && word < start + size;
}

class WatchedThread {
  public:
    explicit WatchedThread(std::function<void()> body)
        : thread_([this, body = std::move(body)] {
              id_ = static_cast<pid_t>(::syscall(SYS_gettid));
              body();
              finished_ = true;
          }) {}

    ~WatchedThread() { join(); }

    // Returns true once the thread blocks on the mutex, false if it finishes
    // first. Polls: how long that takes does not decide the answer.
    bool blocks_on(std::mutex& mutex) const {
        return blocks_within(mutex.native_handle(), sizeof(int));
    }

    // The same for a wait on the condition variable.
    bool blocks_on(std::condition_variable& condition) const {
        return blocks_within(&condition, sizeof condition);
    }

    bool finished() const { return finished_; }

    void join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    bool blocks_within(const void* begin, std::size_t size) const {
        for (;;) {
            if (finished_) return false;
            if (const pid_t id = id_; id != 0 && is_blocked_within(id, begin, size)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<pid_t> id_{0};
    std::atomic<bool> finished_{false};
    std::thread thread_;  // last: it starts using the members above at once
};

}  // namespace kinetta::testing
