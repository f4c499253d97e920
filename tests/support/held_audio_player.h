#pragma once
// A player whose start waits at a gate until the test lets it go, as a
// stalled sound server holds it. A stop that reaches it before the sound has
// started does not end that sound, the worst order a real player may take.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio_player.h"

namespace kinetta::testing {

class HeldAudioPlayer final : public AudioPlayer {
  public:
    Status play(const std::filesystem::path& wav_file) override {
        std::unique_lock lock(mutex_);
        starting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return let_go_; });
        starting_ = false;
        playing_ = wav_file;
        return ok_status();
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        playing_.reset();
    }

    // A guard against a hang, not a timing.
    bool wait_until_starting() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return starting_; });
    }

    // Runs `call` on a thread of its own while a start is held; true when it
    // returns before the start is let go, which it then is either way.
    bool returns_while_held(const std::function<void()>& call) {
        bool returned = false;
        std::thread caller([&] {
            call();
            std::lock_guard lock(mutex_);
            returned = true;
            changed_.notify_all();
        });
        bool in_time = false;
        {
            std::unique_lock lock(mutex_);
            in_time = changed_.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return returned && starting_; });
            let_go_ = true;
            changed_.notify_all();
        }
        caller.join();
        return in_time;
    }

    std::optional<std::filesystem::path> playing() {
        std::lock_guard lock(mutex_);
        return playing_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool starting_ = false;
    bool let_go_ = false;
    std::optional<std::filesystem::path> playing_;
};

}  // namespace kinetta::testing
